// The table of Xbox 360 format numbers.
#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

using K = FormatKind;

// Builds the row of a format with components. Block width and height default to 1 x 1; rows that
// give 4 x 1 or 2 x 1 pack several texels into one element, so BytesPerBlock for Packed(8, ..., 4,
// 1) is 8 * 4 * 1 / 8 = 4 bytes.
constexpr FormatInfo Packed(std::uint8_t bpt, K kind, std::array<ComponentBits, 4> components,
                            std::uint8_t bw = 1, std::uint8_t bh = 1) {
    return FormatInfo{bpt, bw, bh, kind, components};
}
// Block rows carry no components, so HasComponents is false for them; their size comes only from
// the dimensions, e.g. Block(4, 4, 4) is 4 * 16 / 8 = 8 bytes and Block(8, 4, 4) is 16 bytes.
constexpr FormatInfo Block(std::uint8_t bpt, std::uint8_t bw, std::uint8_t bh) {
    return FormatInfo{bpt, bw, bh, K::kBlock, {}};
}
// A component from bit `low` to bit `high` inclusive.
constexpr ComponentBits C(std::uint8_t low, std::uint8_t high) {
    return ComponentBits{low, static_cast<std::uint8_t>(high - low + 1)};
}
// Zero bits marks a component the format lacks; only the first component's bits decide
// HasComponents.
constexpr ComponentBits kNone{};

constexpr std::array<ComponentBits, 4> kRgba8 = {C(0, 7), C(8, 15), C(16, 23), C(24, 31)};
constexpr std::array<ComponentBits, 4> k10_10_10_2 = {C(0, 9), C(10, 19), C(20, 29), C(30, 31)};
constexpr std::array<ComponentBits, 4> k11_11_10 = {C(0, 10), C(11, 21), C(22, 31), kNone};
constexpr std::array<ComponentBits, 4> k10_11_11 = {C(0, 9), C(10, 20), C(21, 31), kNone};
constexpr std::array<ComponentBits, 4> kX8 = {C(0, 7), kNone, kNone, kNone};
constexpr std::array<ComponentBits, 4> kX16 = {C(0, 15), kNone, kNone, kNone};
constexpr std::array<ComponentBits, 4> kX16Y16 = {C(0, 15), C(16, 31), kNone, kNone};
constexpr std::array<ComponentBits, 4> kFour16 = {C(0, 15), C(16, 31), C(32, 47), C(48, 63)};
constexpr std::array<ComponentBits, 4> kX32 = {C(0, 31), kNone, kNone, kNone};
constexpr std::array<ComponentBits, 4> kTwo32 = {C(0, 31), C(32, 63), kNone, kNone};
constexpr std::array<ComponentBits, 4> kThree32 = {C(0, 31), C(32, 63), C(64, 95), kNone};
constexpr std::array<ComponentBits, 4> kFour32 = {C(0, 31), C(32, 63), C(64, 95), C(96, 127)};
// X is the upper 24 bits and Y the low byte, the reverse of the usual low-to-high order.
constexpr std::array<ComponentBits, 4> kDepth24 = {C(8, 31), C(0, 7), kNone, kNone};

// One row per 6-bit format number, 0x00 to 0x3F, so GetFormatInfo can index without a range check.
// Rows 0x00 and 0x01 map all four components to the same single bit, and row 0x0D has no
// components at all.
constexpr std::array<FormatInfo, 64> kFormats = {{
    /* 0x00 */ Packed(1, K::kInteger, {C(7, 7), C(7, 7), C(7, 7), C(7, 7)}),
    /* 0x01 */ Packed(1, K::kInteger, {C(0, 0), C(0, 0), C(0, 0), C(0, 0)}),
    /* 0x02 */ Packed(8, K::kInteger, kX8),
    /* 0x03 */ Packed(16, K::kInteger, {C(0, 4), C(5, 9), C(10, 14), C(15, 15)}),
    /* 0x04 */ Packed(16, K::kInteger, {C(0, 4), C(5, 10), C(11, 15), kNone}),
    /* 0x05 */ Packed(16, K::kInteger, {C(0, 4), C(5, 9), C(10, 15), kNone}),
    /* 0x06 */ Packed(32, K::kInteger, kRgba8),
    /* 0x07 */ Packed(32, K::kInteger, k10_10_10_2),
    /* 0x08 */ Packed(8, K::kInteger, kX8),
    /* 0x09 */ Packed(8, K::kInteger, kX8),
    /* 0x0A */ Packed(16, K::kInteger, {C(0, 7), C(8, 15), kNone, kNone}),
    /* 0x0B */ Block(16, 2, 1),
    /* 0x0C */ Block(16, 2, 1),
    /* 0x0D */ Packed(32, K::kInteger, {}),
    /* 0x0E */ Packed(32, K::kInteger, kRgba8),
    /* 0x0F */ Packed(16, K::kInteger, {C(0, 3), C(4, 7), C(8, 11), C(12, 15)}),
    /* 0x10 */ Packed(32, K::kInteger, k11_11_10),
    /* 0x11 */ Packed(32, K::kInteger, k10_11_11),
    /* 0x12 */ Block(4, 4, 4),
    /* 0x13 */ Block(8, 4, 4),
    /* 0x14 */ Block(8, 4, 4),
    /* 0x15 */ Block(64, 1, 1),
    /* 0x16 */ Packed(32, K::kInteger, kDepth24),
    /* 0x17 */ Packed(32, K::kInteger, kDepth24),
    /* 0x18 */ Packed(16, K::kInteger, kX16),
    /* 0x19 */ Packed(32, K::kInteger, kX16Y16),
    /* 0x1A */ Packed(64, K::kInteger, kFour16),
    /* 0x1B */ Packed(16, K::kFloat, kX16),
    /* 0x1C */ Packed(32, K::kFloat, kX16Y16),
    /* 0x1D */ Packed(64, K::kFloat, kFour16),
    /* 0x1E */ Packed(16, K::kFloat, kX16),
    /* 0x1F */ Packed(32, K::kFloat, kX16Y16),
    /* 0x20 */ Packed(64, K::kFloat, kFour16),
    /* 0x21 */ Packed(32, K::kInteger, kX32),
    /* 0x22 */ Packed(64, K::kInteger, kTwo32),
    /* 0x23 */ Packed(128, K::kInteger, kFour32),
    /* 0x24 */ Packed(32, K::kFloat, kX32),
    /* 0x25 */ Packed(64, K::kFloat, kTwo32),
    /* 0x26 */ Packed(128, K::kFloat, kFour32),
    /* 0x27 */ Packed(8, K::kInteger, kX8, 4, 1),
    /* 0x28 */ Packed(16, K::kInteger, kX16, 2, 1),
    /* 0x29 */ Packed(16, K::kInteger, kX16),
    /* 0x2A */ Packed(32, K::kInteger, kX16Y16),
    /* 0x2B */ Packed(8, K::kInteger, kX8),
    /* 0x2C */ Packed(8, K::kInteger, kX8, 4, 1),
    /* 0x2D */ Packed(16, K::kInteger, kX16),
    /* 0x2E */ Packed(16, K::kInteger, kX16),
    /* 0x2F */ Packed(16, K::kInteger, kX16),
    /* 0x30 */ Packed(32, K::kInteger, kX16Y16),
    /* 0x31 */ Block(8, 4, 4),
    /* 0x32 */ Packed(32, K::kInteger, kRgba8),
    /* 0x33 */ Block(4, 4, 4),
    /* 0x34 */ Block(8, 4, 4),
    /* 0x35 */ Block(8, 4, 4),
    /* 0x36 */ Packed(32, K::kInteger, k10_10_10_2),
    /* 0x37 */ Packed(32, K::kInteger, k11_11_10),
    /* 0x38 */ Packed(32, K::kInteger, k10_11_11),
    /* 0x39 */ Packed(96, K::kFloat, kThree32),
    /* 0x3A */ Block(4, 4, 4),
    /* 0x3B */ Block(4, 4, 4),
    /* 0x3C */ Block(4, 4, 4),
    /* 0x3D */ Block(4, 4, 4),
    /* 0x3E */ Packed(32, K::kInteger, kRgba8),
    /* 0x3F */ Packed(32, K::kInteger, k10_10_10_2),
}};

}  // namespace

// The mask keeps only the format-number bits, so a whole format word can be passed and the index
// always lies in 0..63.
const FormatInfo& GetFormatInfo(std::uint32_t format_number) {
    return kFormats[format_number & 0x3F];
}

// These are every Block row of the table except 0x15, which has a block size but no codec (see
// HasNoTexels).
bool IsBlockCompressed(std::uint32_t format_number) {
    switch (format_number & 0x3F) {
        case kFormatYuy2:
        case kFormatUyvy:
        case kFormatDxt1:
        case kFormatDxt2_3:
        case kFormatDxt4_5:
        case kFormatDxn:
        case kFormatDxt1As16:
        case kFormatDxt2_3As16:
        case kFormatDxt4_5As16:
        case kFormatDxt3a:
        case kFormatDxt5a:
        case kFormatCtx1:
        case kFormatDxt3a1111:
            return true;
        default:
            return false;
    }
}

// Finds the smallest n with 2^n >= bytes_per_element, capped at 4: 1 gives 0, 8 gives 3, 16 gives
// 4. Other sizes round up (3 gives 2), 0 gives 0, and anything past 16 still gives 4.
std::uint32_t Log2ElementSize(std::uint32_t bytes_per_element) {
    std::uint32_t n = 0;
    while ((1u << n) < bytes_per_element && n < 4) ++n;
    return n;
}

}  // namespace xbox_texture
