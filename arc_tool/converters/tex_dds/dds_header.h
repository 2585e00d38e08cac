// The DDS headers this tool writes and the few DDS header fields it reads back.
//
// A written DDS is the 4-byte magic "DDS ", the 124-byte header (all fields little-endian) and the
// texture's level data as the TEX resource holds it. The header comes from one of five fixed
// templates (ATI1, ATI2, DXT5, DXT1 — which DXT3 shares with its own FourCC — and 32-bit RGBA);
// only height, width, pitch or linear size and mipmap count are set from the texture.
//
// Not supported when reading: the "DX10" extended header, volume and cube-map images (their
// extra surfaces are taken as plain level data).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

inline constexpr std::size_t kDdsHeaderSize = 128;

// The image kinds, numbered as the info text's "DDSFormat" line names them.
enum class DdsKind : int {
    kUnknown = 0,
    kRgba = 1,
    kDxt1 = 2,
    kDxt3 = 3,
    kDxt5 = 4,
    kAti1 = 5,
    kAti2 = 6,
};

// "Unknown", "RGBA", "DXT1", "DXT3", "DXT5", "ATI1" or "3Dc/ATI2".
std::string_view DdsKindName(DdsKind kind);

// The header of a DDS of the given kind (not kUnknown) and size.
std::array<std::uint8_t, kDdsHeaderSize> MakeDdsHeader(DdsKind kind, std::uint32_t width,
                                                       std::uint32_t height, std::uint32_t mipmap_count);

// Pitch of one row (RGBA) or linear size of the top level (block kinds).
std::uint32_t DdsPitchOrLinearSize(DdsKind kind, std::uint32_t width, std::uint32_t height);

// What a DDS header tells the way back to a texture.
struct DdsHeaderFields {
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint32_t mipmapCount = 0;  // as stored; 0 means one level
    std::array<char, 4> fourCc{};
    std::uint32_t rgbBitCount = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;  // of uncompressed texels
};

enum class DdsReadError { kNone, kTooShort, kNoMagic, kExtendedHeader };

// The fields of a plain 128-byte DDS header; the error tells a file shorter than the header, one
// without the "DDS " magic and one with the "DX10" extended header apart.
DdsReadError ReadDdsHeader(std::span<const std::uint8_t> dds, DdsHeaderFields& fields);

bool FourCcIs(const DdsHeaderFields& fields, std::string_view code);
