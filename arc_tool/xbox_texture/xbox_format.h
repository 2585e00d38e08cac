// The Xbox 360 texture format word and the table of format numbers.
//
// Format word (32 bits):
//   bits  0-5   format number (table below)
//   bits  6-7   endian: 0 none, 1 8-in-16, 2 8-in-32, 3 16-in-32
//   bit   8     tiled
//   bits  9-16  number form of components X, Y, Z, W (2 bits each):
//               0 unsigned, 1 signed (two's complement), 2 signed (biased), 3 gamma
//   bit   17    integer: component values are not scaled
//   bits 18-29  swizzle of red, green, blue, alpha (3 bits each): 0-3 component X-W, 4 zero, 5 one
//
// Components of a texel are given as bit fields of the element read little-endian (after the
// endian swap); formats of 64 bits and more keep each component in a whole 16- or 32-bit word.
#pragma once

#include <array>
#include <cstdint>

namespace xbox_texture {

// ---- Format word fields ------------------------------------------------------------------

inline constexpr std::uint32_t kFormatTiledBit = 0x100;
inline constexpr std::uint32_t kFormatIntegerBit = 0x20000;

enum NumberForm : std::uint32_t {
    kNumberUnsigned = 0,
    kNumberSigned = 1,        // two's complement
    kNumberSignedBiased = 2,  // biased by half the range
    kNumberGamma = 3,
};

enum SwizzleCode : std::uint32_t {
    kSwizzleX = 0,
    kSwizzleY = 1,
    kSwizzleZ = 2,
    kSwizzleW = 3,
    kSwizzleZero = 4,
    kSwizzleOne = 5,
};

constexpr std::uint32_t FormatNumber(std::uint32_t word) {
    return word & 0x3F;
}
constexpr std::uint32_t FormatEndian(std::uint32_t word) {
    return (word >> 6) & 3;
}
constexpr bool FormatIsTiled(std::uint32_t word) {
    return (word & kFormatTiledBit) != 0;
}
constexpr std::uint32_t FormatNumberForm(std::uint32_t word, unsigned component) {
    return (word >> (9 + 2 * component)) & 3;
}
constexpr bool FormatIsInteger(std::uint32_t word) {
    return (word & kFormatIntegerBit) != 0;
}
constexpr std::uint32_t FormatSwizzle(std::uint32_t word, unsigned channel) {
    return (word >> (18 + 3 * channel)) & 7;
}
constexpr std::uint32_t WithFormatEndian(std::uint32_t word, std::uint32_t endian) {
    return (word & ~0xC0u) | ((endian & 3) << 6);
}

// Format words the pipeline itself uses.
inline constexpr std::uint32_t kFormatFloatRgba = 0x1A22AA26;           // four floats, linear, no swap
inline constexpr std::uint32_t kFormatFloatRgbaBigEndian = 0x1A22AAA6;  // the same, stored big-endian
inline constexpr std::uint32_t kFormatFloatRg = 0x2D22AA25;             // two floats, red and green
inline constexpr std::uint32_t kFormatA8R8G8B8 = 0x18280086;            // 8-bit BGRA bytes, endian 2
inline constexpr std::uint32_t kFormatA8R8G8B8Le = 0x18280006;          // bytes blue, green, red, alpha

// ---- Format numbers ----------------------------------------------------------------------

enum class FormatKind : std::uint8_t { kInteger, kFloat, kBlock };

// One component: its bits within the element; bits == 0 when the format lacks it.
struct ComponentBits {
    std::uint8_t shift = 0;
    std::uint8_t bits = 0;
};

struct FormatInfo {
    std::uint8_t bits_per_texel = 0;
    std::uint8_t block_width = 1;
    std::uint8_t block_height = 1;
    FormatKind kind = FormatKind::kInteger;
    std::array<ComponentBits, 4> components{};  // X, Y, Z, W (integer and float kinds)

    constexpr std::uint32_t BytesPerBlock() const {
        return std::uint32_t{bits_per_texel} * block_width * block_height / 8;
    }
    constexpr bool HasComponents() const { return components[0].bits != 0; }
};

// Format numbers with a block codec (the decoders and CompressXboxBlocks).
enum BlockFormat : std::uint32_t {
    kFormatYuy2 = 0x0B,  // YUV pair: Y0 byte 3, U byte 2, Y1 byte 1, V byte 0
    kFormatUyvy = 0x0C,  // YUV pair: Y0 byte 2, U byte 3, Y1 byte 0, V byte 1
    kFormatNoComponents32 = 0x0D,
    kFormatDxt1 = 0x12,
    kFormatDxt2_3 = 0x13,
    kFormatDxt4_5 = 0x14,
    kFormatNoComponents64 = 0x15,
    kFormatDxn = 0x31,
    kFormatDxt1As16 = 0x33,
    kFormatDxt2_3As16 = 0x34,
    kFormatDxt4_5As16 = 0x35,
    kFormatDxt3a = 0x3A,
    kFormatDxt5a = 0x3B,
    kFormatCtx1 = 0x3C,
    kFormatDxt3a1111 = 0x3D,
};

// The row of a format number (only the low 6 bits are used).
const FormatInfo& GetFormatInfo(std::uint32_t format_number);

// True for the format numbers whose texels are coded by a block codec.
bool IsBlockCompressed(std::uint32_t format_number);

// True for 0x0D and 0x15, which have neither components nor a codec: no texel conversion.
constexpr bool HasNoTexels(std::uint32_t format_number) {
    return format_number == kFormatNoComponents32 || format_number == kFormatNoComponents64;
}

// log2 of the element size in bytes (1, 2, 4, 8 or 16 bytes give 0 to 4).
std::uint32_t Log2ElementSize(std::uint32_t bytes_per_element);

}  // namespace xbox_texture
