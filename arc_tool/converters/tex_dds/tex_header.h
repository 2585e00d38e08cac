// TEX texture headers: the magic, the RE5 layout and the RE6 layout (which the DMC4SE layout
// shares byte for byte), in either byte order.
//
// A TEX resource is stored in the byte order of its platform: little-endian for pc and 3ds,
// big-endian for ps3 and xbox. Single bytes are never reordered; in a big-endian RE5 header every
// 16- and 32-bit field is reversed on its own, in a big-endian RE6 header every 4-byte group
// (level offsets included) is reversed as one u32. The readers here decode into plain records,
// never in place, and the writers encode those records back to the same bytes.
//
// RE5 layout (40 bytes, then one u32 level offset per level):
//   0 u32 magic   4 u32 Uint1   8 u8 Mips   9 u8 Byte1   10 u8 Byte2   11 u8 Byte3
//   12 u16 Width  14 u16 Height 16 u32 Uint2  20 u32 Textype  24 f32 Float1  28 f32 Float2
//   32 f32 Float3 36 u32 Uint3  40 u32 x Mips level offsets
// RE6/DMC4SE layout (16 bytes, then one u32 level offset per level), as in a little-endian file:
//   0 u32 magic   4 u32 Uint1   8 u32 size word: bits 0-7 Mips, bits 8-31 v = Height x 2048 +
//   Width / 4   12 u8 Byte1   13 u8 Textype   14 u8 Byte2   15 u8 Byte3   16 u32 x Mips offsets
// Each level offset counts from the start of the file; the level data follows the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The first field of every TEX resource, read in the resource's byte order ("TEX\0" in a
// little-endian file, 00 58 45 54 in a big-endian one).
inline constexpr std::uint32_t kTexMagic = 0x00584554;

// The layouts, numbered as the tool setting texFormat ("-texre5", "-texre6", "-texdmc4se").
enum TexLayout : int {
    kTexLayoutRe5 = 0,
    kTexLayoutRe6 = 1,
    kTexLayoutDmc4se = 2,
};

inline constexpr std::size_t kTexHeaderRe5FixedSize = 40;
inline constexpr std::size_t kTexHeaderRe6FixedSize = 16;

struct TexHeaderRe5 {
    std::uint32_t Uint1 = 0;
    std::uint8_t Mips = 0;
    std::uint8_t Byte1 = 0;
    std::uint8_t Byte2 = 0;
    std::uint8_t Byte3 = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    std::uint32_t Uint2 = 0;
    std::uint32_t Textype = 0;
    // The bits of the three f32 fields: they are carried, never computed with, and a float value
    // need not keep them (an x87 load quiets a signalling NaN).
    std::uint32_t Float1 = 0;
    std::uint32_t Float2 = 0;
    std::uint32_t Float3 = 0;
    std::uint32_t Uint3 = 0;

    bool operator==(const TexHeaderRe5&) const = default;
};

// The RE6/DMC4SE header with its size word unpacked: SizeBits holds the 24 bits above Mips as
// stored; Re6Width and Re6Height decode them.
struct TexHeaderRe6 {
    std::uint32_t Uint1 = 0;
    std::uint8_t Mips = 0;
    std::uint32_t SizeBits = 0;
    std::uint8_t Byte1 = 0;
    std::uint8_t Textype = 0;
    std::uint8_t Byte2 = 0;
    std::uint8_t Byte3 = 0;

    bool operator==(const TexHeaderRe6&) const = default;
};

// True when the resource begins with the TEX magic in the given byte order.
bool HasTexMagic(std::span<const std::uint8_t> resource, bool big_endian);

// Width and height of the top level from the size bits, and the size bits of a width and height
// (v = height x 2048 + width / 4; only the low 24 bits of v are kept, see Re6SizeFits).
std::uint32_t Re6Width(std::uint32_t size_bits);
std::uint32_t Re6Height(std::uint32_t size_bits);
std::uint32_t Re6SizeBits(std::uint32_t width, std::uint32_t height);
// True when height and width fit the 24 size bits: height below 8192 and width below 8192.
bool Re6HeightFits(std::uint32_t height);
bool Re6WidthFits(std::uint32_t width);

// Header length with the level offset table: 40 + 4 x levels (RE5), 16 + 4 x levels (RE6).
inline std::size_t TexHeaderLengthRe5(std::size_t levels) {
    return kTexHeaderRe5FixedSize + 4 * levels;
}
inline std::size_t TexHeaderLengthRe6(std::size_t levels) {
    return kTexHeaderRe6FixedSize + 4 * levels;
}

// The fixed part of the header; nothing when the resource is shorter than it or lacks the magic.
// The level offset table is not read (it may still be cut short; see ReadTexLevelOffset).
std::optional<TexHeaderRe5> ReadTexHeaderRe5(std::span<const std::uint8_t> resource, bool big_endian);
std::optional<TexHeaderRe6> ReadTexHeaderRe6(std::span<const std::uint8_t> resource, bool big_endian);

// One entry of the level offset table of either layout; nothing when it lies outside the resource.
std::optional<std::uint32_t> ReadTexLevelOffset(std::span<const std::uint8_t> resource, TexLayout layout,
                                                std::size_t level, bool big_endian);

// The header with its level offset table (one entry per given offset; the header's Mips is
// written as it stands).
std::vector<std::uint8_t> WriteTexHeader(const TexHeaderRe5& header,
                                         std::span<const std::uint32_t> level_offsets, bool big_endian);
std::vector<std::uint8_t> WriteTexHeader(const TexHeaderRe6& header,
                                         std::span<const std::uint32_t> level_offsets, bool big_endian);
