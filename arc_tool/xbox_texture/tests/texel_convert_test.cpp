/*
 * Tests CopyXboxSurface as a converter between uncompressed Xbox 360 formats and float RGBA, along
 * with its half-float and gamma helpers. Floats and Bytes reinterpret buffers as 32-bit floats.
 * Convert runs one row of texels through CopyXboxSurface, using each side's byte size as its
 * pitch, and fails on any status but kStatusOk. The cases cover rounding and clamping, byte order,
 * alpha thresholds, exact round trips of packed values, rectangles placed at a point, and refused
 * calls that must leave the destination untouched.
 */
#include "arc_tool/xbox_texture/texel_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

std::vector<float> Floats(const std::vector<std::uint8_t>& bytes) {
    std::vector<float> f(bytes.size() / 4);
    std::memcpy(f.data(), bytes.data(), bytes.size());
    return f;
}
std::vector<std::uint8_t> Bytes(const std::vector<float>& floats) {
    std::vector<std::uint8_t> b(floats.size() * 4);
    std::memcpy(b.data(), floats.data(), b.size());
    return b;
}

// Converts one row of `count` texels between two formats.
std::vector<std::uint8_t> Convert(const std::vector<std::uint8_t>& source, std::uint32_t source_format,
                                  std::uint32_t count, std::uint32_t destination_format,
                                  std::size_t destination_bytes, float threshold = 0.0f) {
    // Zero-filled, so any byte the conversion skips reads as 0.
    std::vector<std::uint8_t> out(destination_bytes, 0);
    EXPECT_EQ(CopyXboxSurface(out, static_cast<std::uint32_t>(destination_bytes), count, 1,
                              destination_format, {}, source, static_cast<std::uint32_t>(source.size()),
                              source_format, std::nullopt, 0, threshold),
              kStatusOk);
    return out;
}

TEST(TexelConversion, EightBitBgraToFloatAndBack) {
    // Little-endian A8R8G8B8 stores blue, green, red, alpha in memory, so these bytes read as red
    // 1, green 128/255, blue 0, alpha 64/255.
    const auto f = Floats(Convert({0x00, 0x80, 0xFF, 0x40}, kFormatA8R8G8B8Le, 1, kFormatFloatRgba, 16));
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[1], 128 / 255.0f);
    EXPECT_FLOAT_EQ(f[2], 0.0f);
    EXPECT_FLOAT_EQ(f[3], 64 / 255.0f);
    // Red 0.5 rounds to even (127.5 -> 128), 1.2 and -0.1 clamp.
    const auto b = Convert(Bytes({0.5f, 1.2f, -0.1f, 1.0f}), kFormatFloatRgba, 1, kFormatA8R8G8B8Le, 4);
    // Written back in blue, green, red, alpha order: blue -0.1 becomes 0, green 1.2 becomes 255,
    // red 0.5 becomes 128.
    EXPECT_EQ(b, (std::vector<std::uint8_t>{0, 255, 128, 255}));
    // Endian 2 keeps the same texel with its bytes reversed.
    EXPECT_EQ(Convert({0x00, 0x80, 0xFF, 0x40}, kFormatA8R8G8B8Le, 1, kFormatA8R8G8B8, 4),
              (std::vector<std::uint8_t>{0x40, 0xFF, 0x80, 0x00}));
}

TEST(TexelConversion, LuminanceTakesTheLastChannelWrittenToItsComponent) {
    // 51 / 255 is 0.2 in red, green and blue, and alpha defaults to 1.
    const auto f = Floats(Convert({51}, 0x28000002, 1, kFormatFloatRgba, 16));
    EXPECT_EQ(f, (std::vector<float>{0.2f, 0.2f, 0.2f, 1.0f}));
    // Blue 0.6 wins over red and green and gives 153.
    EXPECT_EQ(Convert(Bytes({0.1f, 0.2f, 0.6f, 1.0f}), kFormatFloatRgba, 1, 0x28000002, 1),
              (std::vector<std::uint8_t>{153}));
}

TEST(TexelConversion, OneBitAlphaFollowsTheThreshold) {
    // Linear little-endian A1R5G5B5: alpha in bit 15.
    const auto half = Convert(Bytes({0, 0, 0, 0.5f}), kFormatFloatRgba, 1, 0x18280003, 2, 0.5f);
    const auto more = Convert(Bytes({0, 0, 0, 0.6f}), kFormatFloatRgba, 1, 0x18280003, 2, 0.5f);
    EXPECT_EQ(half[1] & 0x80, 0);
    EXPECT_EQ(more[1] & 0x80, 0x80);
}

TEST(TexelConversion, HalfFloatRounding) {
    struct Row {
        float value;
        std::uint16_t half;
    };
    // Exponent 31 is ordinary, so 0x7FFF is 131008 and anything larger saturates there. 2^-24 is
    // the smallest subnormal, and 2^-26 rounds to zero.
    for (const Row& r : {Row{1.0f, 0x3C00}, Row{65504.0f, 0x7BFF}, Row{131008.0f, 0x7FFF}, Row{1e9f, 0x7FFF},
                         Row{std::ldexp(1.0f, -24), 0x0001}, Row{-2.0f, 0xC000}, Row{0.0f, 0x0000},
                         Row{std::ldexp(1.0f, -26), 0x0000}}) {
        EXPECT_EQ(FloatToHalf(r.value), r.half) << r.value;
    }
    // Every seventh non-negative half value survives the trip through float unchanged.
    for (std::uint32_t h = 0; h < 0x8000; h += 7) {
        EXPECT_EQ(FloatToHalf(HalfToFloat(static_cast<std::uint16_t>(h))), h) << h;
    }
    EXPECT_EQ(HalfToFloat(0x7C00), 65536.0f);  // exponent 31 is an ordinary exponent
}

// Every value of an 8- or 16-bit format comes back byte for byte through float.
TEST(TexelConversion, EveryValueOfThePackedFormatsSurvivesTheFloatRoundTrip) {
    struct Row {
        const char* name;
        std::uint32_t format;
        std::uint32_t bytes;  // per texel
    };
    const Row rows[] = {
        {"A8", 0x04900002, 1},       {"L8", 0x28000002, 1},       {"A8L8", 0x0800004A, 2},
        {"R5G6B5", 0x28280044, 2},   {"A1R5G5B5", 0x18280043, 2}, {"A4R4G4B4", 0x1828004F, 2},
        {"A8R8G8B8", 0x18280086, 4}, {"A8B8G8R8", 0x1A200086, 4}, {"A2R10G10B10", 0x182800B6, 4},
        {"G16R16", 0x2D200059, 4},   {"R16F", 0x2DA2AB1E, 2},     {"gamma A8R8G8B8", 0x18287E06, 4},
        {"V8U8", 0x2D20AB0A, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // One-byte formats try all 256 values, and wider ones try 4096.
        const std::uint32_t count = r.bytes == 1 ? 256 : 4096;
        std::vector<std::uint8_t> source(count * r.bytes);
        for (std::uint32_t i = 0; i < count; ++i) {
            // For 2- and 4-byte formats, 0..4095 spreads over 0..65535 with both ends reached:
            // 4095 gives 65520 + 15 = 65535.
            const std::uint32_t v = r.bytes == 1 ? i : i * 16 + (i >> 8);  // spread over the range
            for (std::uint32_t k = 0; k < r.bytes; ++k)
                source[i * r.bytes + k] = static_cast<std::uint8_t>(v >> (8 * (k % 2)) ^ (k / 2 * 0x5A));
        }
        if (std::string(r.name) == "V8U8") {
            // -128 reads as -1 like -127 and comes back as -127.
            for (auto& b : source) b = b == 0x80 ? 0x81 : b;
        }
        if (std::string(r.name) == "R16F") {
            // Leave out exponent 31 with a mantissa: saturation keeps 0x7FFF only.
            for (std::uint32_t i = 0; i < count; ++i) source[i * 2 + 1] &= 0x7B;
        }
        // Each value goes to float RGBA and back to its own format, where every byte must match.
        const auto floats = Convert(source, r.format, count, kFormatFloatRgba, count * 16);
        EXPECT_EQ(Convert(floats, kFormatFloatRgba, count, r.format, source.size()), source);
    }
}

TEST(TexelConversion, GammaChannelsAreLinearisedAgainstALinearSide) {
    EXPECT_FLOAT_EQ(GammaToLinear(64 / 255.0f), 64 / 1023.0f);
    EXPECT_FLOAT_EQ(GammaToLinear(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(LinearToGamma(1.0f), 1.0f);
    // Gamma red 128 read into floats is linear; alpha is never changed.
    const auto f = Floats(Convert({0, 0, 128, 128}, 0x18287E06, 1, kFormatFloatRgba, 16));
    EXPECT_FLOAT_EQ(f[0], GammaToLinear(128 / 255.0f));
    EXPECT_FLOAT_EQ(f[3], 128 / 255.0f);
    // Two gamma sides copy the values as they are.
    EXPECT_EQ(Convert({1, 2, 128, 4}, 0x18287E06, 1, 0x18287E86, 4),
              (std::vector<std::uint8_t>{4, 128, 2, 1}));
}

TEST(TexelConversion, SameFormatCopiesBytesAsTheyStand) {
    std::vector<std::uint8_t> source(2 * 16 * 4);  // 8 x 16 texels: 2 x 4 blocks
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 13);
    std::vector<std::uint8_t> out(source.size(), 0);
    // Both sides use the same block format, so the surface is copied as bytes. Pitch 32 is two
    // 16-byte blocks.
    ASSERT_EQ(CopyXboxSurface(out, 32, 8, 16, 0x1A200054, {}, source, 32, 0x1A200054, std::nullopt, 0, 0.0f),
              kStatusOk);
    EXPECT_EQ(out, source);
}

TEST(TexelConversion, RectanglesLandAtTheDestinationPoint) {
    // 4 x 4 L8 surface; the source's 2 x 2 square at (1, 1) goes to (2, 0).
    const std::vector<std::uint8_t> source = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<std::uint8_t> out(16, 0xEE);
    const std::vector<std::uint8_t> expected = {0xEE, 0xEE, 5,    6,    0xEE, 0xEE, 9,    10,
                                                0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // Rectangle (1, 1)-(3, 3) covers values 5, 6, 9 and 10; they land at columns 2 and 3 of rows 0
    // and 1, and the rest stays 0xEE.
    ASSERT_EQ(
        CopyXboxSurface(out, 4, 4, 4, 0x28000002, Point{2, 0}, source, 4, 0x28000002, Rect{1, 1, 3, 3}, 0, 0),
        kStatusOk);
    EXPECT_EQ(out, expected);
    // The same through the texel path: 16-bit A8L8 with luminance in X, no swap (0x2800000A), to L8.
    std::vector<std::uint8_t> wide(32);
    // The low byte holds luminance i and the high byte 0xFF, so only i should reach the L8 output.
    for (int i = 0; i < 16; ++i) wide[2 * i] = static_cast<std::uint8_t>(i), wide[2 * i + 1] = 0xFF;
    std::fill(out.begin(), out.end(), 0xEE);
    ASSERT_EQ(
        CopyXboxSurface(out, 4, 4, 4, 0x28000002, Point{2, 0}, wide, 8, 0x2800000A, Rect{1, 1, 3, 3}, 0, 0),
        kStatusOk);
    EXPECT_EQ(out, expected);
}

TEST(TexelConversion, RefusedFormatsAndOutOfBoundsRectanglesWriteNothing) {
    const std::vector<std::uint8_t> source(64, 0x11);
    std::vector<std::uint8_t> out(64, 0xEE);
    const auto untouched = out;
    struct Case {
        const char* what;
        std::uint32_t destination_format, source_format;
        Point point;
        std::optional<Rect> rect;
        std::uint32_t source_pitch;
        Status status;
    };
    // Point (1, 0) pushes four 4-byte texels past the 16-byte row. Bottom 5 passes the fourth row.
    // Pitch 20 ends the fourth 8-byte row at 68, past the 64-byte source. Left 3 lies right of
    // right 2.
    const Case cases[] = {
        {"1-bit source", kFormatA8R8G8B8Le, 0x1A200001, {}, std::nullopt, 16, kStatusNotImplemented},
        {"1-bit destination", 0x1A200000, kFormatA8R8G8B8Le, {}, std::nullopt, 16, kStatusNotImplemented},
        {"no components", 0x1A20000D, kFormatA8R8G8B8Le, {}, std::nullopt, 16, kStatusNotImplemented},
        {"no codec", kFormatA8R8G8B8Le, 0x1A200015, {}, std::nullopt, 16, kStatusNotImplemented},
        {"DXT3A as bits", 0x1A20003D, kFormatA8R8G8B8Le, {}, std::nullopt, 16, kStatusNotImplemented},
        {"point past the surface", kFormatA8R8G8B8Le, kFormatA8R8G8B8Le, Point{1, 0}, std::nullopt, 16,
         kStatusInvalidArg},
        {"rectangle past the source",
         kFormatA8R8G8B8Le,
         kFormatA8R8G8B8Le,
         {},
         Rect{0, 0, 4, 5},
         16,
         kStatusInvalidArg},
        {"source pitch too long", kFormatA8R8G8B8Le, 0x28280044, {}, std::nullopt, 20, kStatusInvalidArg},
        {"rectangle turned over",
         kFormatA8R8G8B8Le,
         kFormatA8R8G8B8Le,
         {},
         Rect{3, 0, 2, 4},
         16,
         kStatusInvalidArg},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CopyXboxSurface(out, 16, 4, 4, c.destination_format, c.point, source, c.source_pitch,
                                  c.source_format, c.rect, 0, 0.5f),
                  c.status)
            << c.what;
        // A refused call must leave every destination byte as it was.
        EXPECT_EQ(out, untouched) << c.what;
    }
}

TEST(TexelConversion, YuvPairsEncodeWithTheDecodersMatrix) {
    // Float -> UYVY in its Y'UV form (flag 4) -> float (flag 8).
    const std::vector<float> texels = {0.8f, 0.6f, 0.4f, 1, 0.8f, 0.6f, 0.4f, 1,
                                       0.1f, 0.1f, 0.1f, 1, 0.1f, 0.1f, 0.1f, 1};
    std::vector<std::uint8_t> yuv(8);
    // The two texels of each pair are given the same colour because they share one U and one V.
    ASSERT_EQ(CopyXboxSurface(yuv, 8, 4, 1, 0x1A20004C, {}, Bytes(texels), 64, kFormatFloatRgba, std::nullopt,
                              kCopyYuvAlternative, 0.5f),
              kStatusOk);
    std::vector<std::uint8_t> back(64);
    ASSERT_EQ(CopyXboxSurface(back, 64, 4, 1, kFormatFloatRgba, {}, yuv, 8, 0x1A20004C, std::nullopt,
                              kCopyYuvToRgb, 0.5f),
              kStatusOk);
    const auto f = Floats(back);
    // 0.012 is about 3 of 255, room for 8-bit Y, U and V rounding.
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(f[i], texels[i], 0.012f) << i;
    // Without flag 4 the bytes are the raw channels: V from red, Y from green, U from blue.
    ASSERT_EQ(CopyXboxSurface(yuv, 8, 4, 1, 0x1828004B, {}, Bytes(texels), 64, kFormatFloatRgba, std::nullopt,
                              0, 0.5f),
              kStatusOk);
    // 0x1828004B: swizzle 2, 1, 0 puts blue in X (V), green in Y, red in Z (U); endian 1 swaps the
    // byte pairs of V, Y1, U, Y0.
    EXPECT_EQ(std::vector<std::uint8_t>(yuv.begin(), yuv.begin() + 4),
              (std::vector<std::uint8_t>{153, 102, 153, 204}));
}

}  // namespace
}  // namespace xbox_texture
