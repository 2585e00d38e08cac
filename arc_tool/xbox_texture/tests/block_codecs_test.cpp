/*
 * Tests the Xbox 360 block decoders and encoders. Single-block decoders are checked against
 * hand-built blocks whose palettes are worked out in the comments. The DXN and CTX1 encoders are
 * checked against the endpoints they pick. Whole surfaces go through CompressXboxBlocks and
 * CopyXboxSurface. Surfaces travel as byte vectors of float RGBA texels, 16 bytes each:
 * FloatSurface builds them, and Encode and Decode wrap CopyXboxSurface for the formats in
 * kEncoded. The encoder thread count is shared state set through SetEncoderThreads, and the thread
 * test sets it back to 0 after each format.
 */
#include "arc_tool/xbox_texture/block_codecs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "arc_tool/xbox_texture/dxt_encoder.h"
#include "arc_tool/xbox_texture/parallel_bands.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

// Compares all four channels of one decoded texel; only the YUV test widens the tolerance past
// float rounding noise.
void ExpectTexel(const RgbaF& t, float r, float g, float b, float a, float tolerance = 1e-6f) {
    EXPECT_NEAR(t.r, r, tolerance);
    EXPECT_NEAR(t.g, g, tolerance);
    EXPECT_NEAR(t.b, b, tolerance);
    EXPECT_NEAR(t.a, a, tolerance);
}

TEST(BlockDecoders, Dxt1FourColoursFromRedToBlue) {
    // Colour 0 is 0xF800 (pure red in 5:6:5) and colour 1 is 0x001F (pure blue), little-endian.
    // Since c0 > c1 the palette has four colours. Each index byte 0xE4 read from its low bits
    // gives 0, 1, 2, 3, so index 2 is 2/3 red plus 1/3 blue.
    const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    BlockTexels t;
    DecodeDxt1Block(block, t);
    for (int row = 0; row < 4; ++row) {
        ExpectTexel(t[row * 4 + 0], 1, 0, 0, 1);
        ExpectTexel(t[row * 4 + 1], 0, 0, 1, 1);
        ExpectTexel(t[row * 4 + 2], 2.0f / 3, 0, 1.0f / 3, 1);
        ExpectTexel(t[row * 4 + 3], 1.0f / 3, 0, 2.0f / 3, 1);
    }
}

TEST(BlockDecoders, Dxt1ThreeColoursWithTransparentBlack) {
    // Both endpoints zero gives c0 <= c1, the three-colour mode, and all index bits set picks
    // index 3, transparent black, for every texel.
    const std::uint8_t black[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    BlockTexels t;
    DecodeDxt1Block(black, t);
    for (const RgbaF& texel : t) ExpectTexel(texel, 0, 0, 0, 0);
    // c0 < c1: index 2 is the midpoint.
    const std::uint8_t mid[8] = {0x1F, 0x00, 0x00, 0xF8, 0x02, 0, 0, 0};
    // Index byte 0x02 gives texel 0 index 2; c0 is blue and c1 red, so their midpoint is (0.5, 0,
    // 0.5).
    DecodeDxt1Block(mid, t);
    ExpectTexel(t[0], 0.5f, 0, 0.5f, 1);
}

TEST(BlockDecoders, AlphaBlockPalettes) {
    // With a0 > a1 there are eight entries, entry i (i >= 2) being ((8 - i) a0 + (i - 1) a1) / 7:
    // entry 2 is 6/7 and entry 7 is 1/7 of 255.
    const auto eight = AlphaBlockPalette(255, 0);
    EXPECT_FLOAT_EQ(eight[2], 6.0f / 7);
    EXPECT_FLOAT_EQ(eight[7], 1.0f / 7);
    // With a0 <= a1 there are four interpolated entries in fifths, so entry 2 is (4 a0 + a1) / 5 =
    // 1/5, plus fixed 0 and 1 at indices 6 and 7.
    const auto six = AlphaBlockPalette(0, 255);
    EXPECT_FLOAT_EQ(six[2], 1.0f / 5);
    EXPECT_EQ(six[6], 0.0f);
    EXPECT_EQ(six[7], 1.0f);
}

// An alpha block whose texel i takes index i % 8.
std::vector<std::uint8_t> RampAlphaBlock(std::uint8_t a0, std::uint8_t a1) {
    // Three index bits per texel, texel 0 lowest; the 48 bits follow the two endpoints as six
    // little-endian bytes.
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= std::uint64_t(i % 8) << (3 * i);
    std::vector<std::uint8_t> b = {a0, a1};
    for (int i = 0; i < 6; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return b;
}

TEST(BlockDecoders, EveryAlphaAndTwoChannelFormat) {
    BlockTexels t;
    // DXT3: explicit alpha nibbles 0..15 over a white colour block.
    std::uint8_t dxt3[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                             0xFF, 0xFF, 0x00, 0x00, 0,    0,    0,    0};
    // Nibbles are read low first, so byte 0x10 gives texel 0 alpha 0 and texel 1 alpha 1. The
    // colour block 0xFFFF, 0x0000 with all indices 0 decodes as white.
    DecodeDxt3Block(dxt3, t);
    for (int i = 0; i < 16; ++i) ExpectTexel(t[i], 1, 1, 1, i / 15.0f);
    DecodeDxt3aBlock(dxt3, t);
    ExpectTexel(t[5], 5 / 15.0f, 5 / 15.0f, 5 / 15.0f, 5 / 15.0f);
    // Each nibble becomes one bit per channel, red taking the highest bit: 10 is 1010, 7 is 0111.
    DecodeDxt3a1111Block(dxt3, t);
    ExpectTexel(t[10], 1, 0, 1, 0);  // 1010
    ExpectTexel(t[7], 0, 1, 1, 1);   // 0111

    // Endpoints 200 > 100 select the eight-entry palette, and the ramp visits each entry twice.
    const auto alpha = RampAlphaBlock(200, 100);
    const auto palette = AlphaBlockPalette(200, 100);
    std::uint8_t dxt5[16] = {};
    std::memcpy(dxt5, alpha.data(), 8);
    DecodeDxt5Block(dxt5, t);  // colour block of zeros: c0 == c1, index 0 = black
    for (int i = 0; i < 16; ++i) ExpectTexel(t[i], 0, 0, 0, palette[i % 8]);
    // DXT5A is the 8-byte alpha block alone, spread over all four channels.
    DecodeDxt5aBlock(alpha.data(), t);
    ExpectTexel(t[3], palette[3], palette[3], palette[3], palette[3]);

    std::uint8_t dxn[16];
    std::memcpy(dxn, alpha.data(), 8);
    const auto green = RampAlphaBlock(10, 250);
    std::memcpy(dxn + 8, green.data(), 8);
    const auto green_palette = AlphaBlockPalette(10, 250);
    // The first half feeds red and blue, the second green and alpha; 10 < 250 puts the green half
    // in the six-entry mode.
    DecodeDxnBlock(dxn, t);
    for (int i = 0; i < 16; ++i) {
        ExpectTexel(t[i], palette[i % 8], green_palette[i % 8], palette[i % 8], green_palette[i % 8]);
    }
}

TEST(BlockDecoders, Ctx1PaletteKeepsTheEndpointsAtIndexZeroAndOne) {
    // e0 = (x 255, y 0), e1 = (x 0, y 255); indices 0, 1, 2, 3 along each row.
    const std::uint8_t block[8] = {0x00, 0xFF, 0xFF, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    BlockTexels t;
    // Each endpoint is two bytes with y first and x second, so 0x00, 0xFF is x 255, y 0. Red and
    // blue take x, and green and alpha take y.
    DecodeCtx1Block(block, t);
    ExpectTexel(t[0], 1, 0, 1, 0);
    ExpectTexel(t[1], 0, 1, 0, 1);
    ExpectTexel(t[2], 2.0f / 3, 1.0f / 3, 2.0f / 3, 1.0f / 3);
    ExpectTexel(t[3], 1.0f / 3, 2.0f / 3, 1.0f / 3, 2.0f / 3);
}

TEST(BlockDecoders, YuvPairsRawAndConverted) {
    struct Row {
        std::uint32_t number;
        std::uint8_t bytes[4];
    };
    // Y0 = 235, U = 128, Y1 = 16, V = 128 in both byte orders.
    for (const Row& r : {Row{kFormatYuy2, {128, 16, 128, 235}}, Row{kFormatUyvy, {16, 128, 235, 128}}}) {
        BlockTexels t;
        // Unconverted, texel 0 reads (U, Y0, V) and texel 1 (U, Y1, V) in red, green and blue,
        // with alpha 1.
        DecodeYuvBlock(r.number, r.bytes, false, t);
        ExpectTexel(t[0], 128 / 255.0f, 235 / 255.0f, 128 / 255.0f, 1);
        ExpectTexel(t[1], 128 / 255.0f, 16 / 255.0f, 128 / 255.0f, 1);
        // Converted, Y 235 and 16 with neutral chroma give exactly white and black, so Y spans
        // 16..235.
        DecodeYuvBlock(r.number, r.bytes, true, t);
        ExpectTexel(t[0], 1, 1, 1, 1, 1e-5f);
        ExpectTexel(t[1], 0, 0, 0, 1, 1e-5f);
    }
}

TEST(BlockDecoders, PremultipliedBlocksAreDividedByAlpha) {
    // DXT3 with colour (0.5, 0, 0) and alpha 0.5 in texel 0, alpha 0 in texel 1.
    std::uint8_t block[16] = {0x07, 0, 0, 0, 0, 0, 0, 0};
    const std::uint16_t c = 0x7800;  // red 15/31
    // Colour 0 is red 15/31 and colour 1 is zero; index bytes of 0 select colour 0 for every
    // texel, and alpha byte 0x07 gives texel 0 nibble 7 and texel 1 nibble 0.
    block[8] = c & 0xFF, block[9] = c >> 8;
    BlockTexels t;
    // Premultiplied input is divided by alpha and clamped: (15/31) / (7/15) is about 1.04, so red
    // reads 1; alpha 0 yields all zeros.
    ASSERT_TRUE(DecodeXboxBlock(kFormatDxt2_3, kCopySourcePremultiplied, block, t));
    ExpectTexel(t[0], std::min(1.0f, (15 / 31.0f) / (7 / 15.0f)), 0, 0, 7 / 15.0f);
    ExpectTexel(t[1], 0, 0, 0, 0);
    // DecodeXboxBlock refuses format 0x06 with false rather than a status.
    EXPECT_FALSE(DecodeXboxBlock(0x06, 0, block, t));
}

TEST(DxnEncoder, FlatChannelsWidenTheirEndpoints) {
    struct Row {
        float value;
        std::uint8_t a0, a1;
        std::uint8_t index;  // nearest entry of the encoder's palette (216 a0 + 40 a1, ...)
    };
    // Each flat channel gets endpoints one apart with a0 > a1, for example 0.5 gives 128 and 127
    // and 0.0 gives 1 and 0.
    for (const Row& r : {Row{0.5f, 128, 127, 2}, Row{1.0f, 255, 254, 0}, Row{0.0f, 1, 0, 1}}) {
        std::array<float, 16> v;
        v.fill(r.value);
        std::uint8_t block[8];
        // 0xFFFF sets one bit for each of the 16 texels.
        EncodeDxnChannel(v, 0xFFFF, block);
        EXPECT_EQ(block[0], r.a0) << r.value;
        EXPECT_EQ(block[1], r.a1) << r.value;
        BlockTexels t;
        DecodeDxt5aBlock(block, t);
        const float expected = AlphaBlockPalette(r.a0, r.a1)[r.index];
        for (const RgbaF& texel : t) EXPECT_FLOAT_EQ(texel.r, expected) << r.value;
    }
}

TEST(Ctx1Encoder, FlatGroupRaisesTheFirstEndpoint) {
    std::array<float, 16> x, y;
    x.fill(0.25f);
    y.fill(0.75f);
    std::uint8_t block[8];
    // 0.25 and 0.75 scale to 63.75 and 191.25, which round to 64 and 191 for endpoint 1. Endpoint
    // 0 is lifted one above it in both coordinates, and every texel takes index 1.
    EncodeCtx1Block(x, y, 0xFFFF, block);
    // Endpoint 0 (65, 192), endpoint 1 (64, 191): x in the high byte, y in the low one.
    EXPECT_EQ(block[0], 192);
    EXPECT_EQ(block[1], 65);
    EXPECT_EQ(block[2], 191);
    EXPECT_EQ(block[3], 64);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(block[i], 0x55);  // index 1 everywhere
}

TEST(Ctx1Encoder, TwoClustersDecodeNearTheirValues) {
    std::array<float, 16> x, y;
    for (int i = 0; i < 16; ++i) {
        x[i] = i < 8 ? 0.1f : 0.9f;
        y[i] = i < 8 ? 0.2f : 0.7f;
    }
    std::uint8_t block[8];
    // Each cluster of eight texels lands on its own endpoint, so decoding stays within one 8-bit
    // step.
    EncodeCtx1Block(x, y, 0xFFFF, block);
    BlockTexels t;
    DecodeCtx1Block(block, t);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(t[i].r, x[i], 1.0f / 255);
        EXPECT_NEAR(t[i].g, y[i], 1.0f / 255);
    }
}

std::vector<std::uint8_t> FloatSurface(const std::vector<RgbaF>& texels) {
    // Sixteen bytes per texel: four 32-bit floats in r, g, b, a order, the layout kFormatFloatRgba
    // is read with.
    std::vector<std::uint8_t> bytes(texels.size() * 16);
    std::memcpy(bytes.data(), texels.data(), bytes.size());
    return bytes;
}

TEST(CompressXboxBlocks, SmallDxnLevelLeavesTexelsPastItsEdgeOutOfTheSearch) {
    // A 2 x 2 level: the work surface is 4 x 4, its outer two columns and rows are not valid.
    const std::vector<RgbaF> source = {
        {0.6f, 0.3f, 0, 1}, {0.7f, 0.3f, 0, 1}, {0.8f, 0.4f, 0, 1}, {0.65f, 0.35f, 0, 1}};
    // One 16-byte DXN block; the 0xAA fill shows any byte left unwritten.
    std::vector<std::uint8_t> level(16, 0xAA);
    // Destination pitch 16 is one block row; source pitch 32 is two float texels.
    ASSERT_EQ(CompressXboxBlocks(level, 16, 2, 2, 0x1A200071, {}, FloatSurface(source), 32, kFormatFloatRgba,
                                 std::nullopt, 0, 0.5f),
              kStatusOk);
    // Endian 1: the bytes of each 16-bit word are swapped.
    EXPECT_EQ(level[1], 204);  // red a0 = 0.8
    EXPECT_EQ(level[0], 153);  // red a1 = 0.6, not 0 from the texels past the edge
    EXPECT_EQ(level[9], 102);  // green a0 = 0.4
    // 0.3 scales to 76.5 and rounds to 77.
    EXPECT_EQ(level[8], 77);   // green a1 = 0.3
    std::vector<std::uint8_t> decoded(64);
    ASSERT_EQ(
        CopyXboxSurface(decoded, 32, 2, 2, kFormatFloatRgba, {}, level, 16, 0x1A200071, std::nullopt, 0, 0),
        kStatusOk);
    // Only the four valid texels are compared. The tolerances are one eight-entry palette step of
    // each channel: (204 - 153) / 7 and (102 - 77) / 7 in 8-bit units.
    for (int i = 0; i < 4; ++i) {
        float r, g;
        std::memcpy(&r, &decoded[i * 16], 4);
        std::memcpy(&g, &decoded[i * 16 + 4], 4);
        // Within one palette step (the encoder's palette is on a slightly other scale than the
        // decoder's, so half a step is not guaranteed).
        EXPECT_NEAR(r, source[i].r, 51.0f / 7 / 255);
        EXPECT_NEAR(g, source[i].g, 25.0f / 7 / 255);
    }
}

std::vector<RgbaF> TestImage(std::uint32_t w, std::uint32_t h, std::uint32_t seed, bool alpha) {
    // A fixed seed gives the same image on every run, which the byte-for-byte thread test depends
    // on.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    std::vector<RgbaF> t(w * h);
    // Colours along one line through RGB space (what a block can hold), with a little noise.
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // s runs from 0 at the top-left to nearly 1 at the bottom-right, and red, green and
            // blue are all linear in s. Alpha, when asked for, falls as 1 - fx * fy.
            const float fx = float(x) / w, fy = float(y) / h, s = (fx + fy) / 2;
            t[y * w + x] = {std::clamp(s + noise(random), 0.0f, 1.0f),
                            std::clamp(0.2f + 0.6f * s + noise(random), 0.0f, 1.0f),
                            std::clamp(1 - s + noise(random), 0.0f, 1.0f),
                            alpha ? std::clamp(1 - fx * fy, 0.0f, 1.0f) : 1.0f};
        }
    }
    return t;
}

struct EncodedFormat {
    const char* name;
    std::uint32_t word;  // linear, little-endian blocks
    std::uint32_t block_bytes;
    float colour_tolerance;  // largest error a texel may show, per channel
    float alpha_tolerance;
};
// DXT3 alpha has 4 bits, so half its 1/15 step is 1/30. An alpha tolerance of 0, as for DXT1, is
// raised to 1e-6 where it is used.
constexpr EncodedFormat kEncoded[] = {
    {"DXT1", 0x1A200012, 8, 0.09f, 0.0f},     {"DXT3", 0x1A200013, 16, 0.09f, 1 / 30.0f + 1e-4f},
    {"DXT5", 0x1A200014, 16, 0.09f, 0.035f},  {"DXT3A", 0x1A20003A, 8, 1 / 30.0f + 1e-4f, 1 / 30.0f + 1e-4f},
    {"DXT5A", 0x1A20003B, 8, 0.035f, 0.035f}, {"DXN", 0x1A200031, 16, 0.035f, 0.035f},
    {"CTX1", 0x1A20003C, 8, 0.09f, 0.09f},
};

std::vector<RgbaF> Decode(const std::vector<std::uint8_t>& blocks, const EncodedFormat& f, std::uint32_t w,
                          std::uint32_t h) {
    // The source pitch is one row of blocks, (w + 3) / 4 blocks wide, so a width of 6 still reads
    // two blocks per row.
    std::vector<std::uint8_t> out(w * h * 16);
    EXPECT_EQ(CopyXboxSurface(out, w * 16, w, h, kFormatFloatRgba, {}, blocks, (w + 3) / 4 * f.block_bytes,
                              f.word, std::nullopt, 0, 0),
              kStatusOk);
    std::vector<RgbaF> t(w * h);
    std::memcpy(t.data(), out.data(), out.size());
    return t;
}

std::vector<std::uint8_t> Encode(const std::vector<RgbaF>& image, const EncodedFormat& f, std::uint32_t w,
                                 std::uint32_t h, std::uint32_t flags) {
    // The buffer holds whole blocks for the rounded-up width and height; 0.5 is the alpha
    // threshold passed to the copy.
    std::vector<std::uint8_t> blocks((w + 3) / 4 * ((h + 3) / 4) * f.block_bytes);
    EXPECT_EQ(CopyXboxSurface(blocks, (w + 3) / 4 * f.block_bytes, w, h, f.word, {}, FloatSurface(image),
                              w * 16, kFormatFloatRgba, std::nullopt, flags, 0.5f),
              kStatusOk);
    return blocks;
}

// What each format keeps of a texel: DXN and CTX1 keep red and green, the alpha formats alpha.
RgbaF Kept(const RgbaF& t, const EncodedFormat& f) {
    const std::string name = f.name;
    // DXN and CTX1 decode red into red and blue and green into green and alpha, so the expected
    // texel repeats them that way.
    if (name == "DXN" || name == "CTX1") return {t.r, t.g, t.r, t.g};
    if (name == "DXT3A" || name == "DXT5A") return {t.a, t.a, t.a, t.a};
    if (name == "DXT1") return {t.r, t.g, t.b, 1};
    return t;
}

TEST(BlockEncoders, EveryFormatDecodesBackWithinItsToleranceAndStaysStable) {
    const std::uint32_t w = 16, h = 12;
    for (const EncodedFormat& f : kEncoded) {
        SCOPED_TRACE(f.name);
        // DXT1 keeps no alpha, so it gets an opaque image; the other formats get the falling
        // alpha.
        const auto image = TestImage(w, h, 7, std::string(f.name) != "DXT1");
        const auto first = Decode(Encode(image, f, w, h, kCopyNoDither), f, w, h);
        for (std::uint32_t i = 0; i < w * h; ++i) {
            const RgbaF want = Kept(image[i], f);
            EXPECT_NEAR(first[i].r, want.r, f.colour_tolerance) << i;
            EXPECT_NEAR(first[i].g, want.g, f.colour_tolerance) << i;
            EXPECT_NEAR(first[i].b, want.b, f.colour_tolerance) << i;
            EXPECT_NEAR(first[i].a, want.a, std::max(f.alpha_tolerance, 1e-6f)) << i;
        }
        // Decoded texels encode to blocks that decode to the same texels again.
        const auto second = Decode(Encode(first, f, w, h, kCopyNoDither), f, w, h);
        for (std::uint32_t i = 0; i < w * h; ++i) {
            // Re-encoding decoded texels may move each channel by at most 1.5 of 255.
            EXPECT_NEAR(second[i].r, first[i].r, 1.5f / 255) << i;
            EXPECT_NEAR(second[i].g, first[i].g, 1.5f / 255) << i;
            EXPECT_NEAR(second[i].b, first[i].b, 1.5f / 255) << i;
            EXPECT_NEAR(second[i].a, first[i].a, 1.5f / 255) << i;
        }
    }
}

// Blocks are encoded in bands on several threads; no thread count changes a byte.
TEST(BlockEncoders, TheSameBytesForAnyNumberOfThreads) {
    // 262 rows are 65 full block rows plus half of one.
    const std::uint32_t w = 512, h = 262;  // the last band and block row are partial
    const auto image = TestImage(w, h, 9, true);
    // kEncoded entries 0, 2 and 5: DXT1, DXT5 and DXN.
    for (const EncodedFormat& f : {kEncoded[0], kEncoded[2], kEncoded[5]}) {
        SCOPED_TRACE(f.name);
        // A single thread gives the reference bytes.
        SetEncoderThreads(1);
        const auto alone = Encode(image, f, w, h, 0);
        for (unsigned threads : {2u, 3u, 8u}) {
            SetEncoderThreads(threads);
            EXPECT_EQ(Encode(image, f, w, h, 0), alone) << threads << " threads";
        }
        // Sets the shared thread setting back to 0 before the next format or test.
        SetEncoderThreads(0);
    }
}

TEST(DxtEncoder, ColourBlocksKeepFourColourOrderUnlessTexelsAreTransparent) {
    const std::uint32_t w = 32, h = 32;
    auto image = TestImage(w, h, 3, true);
    // With the grey patch below, some blocks hold a single colour, where both endpoints would
    // quantise alike; the check still wants c0 strictly greater.
    for (std::uint32_t i = 0; i < w * h; i += 5) image[i] = image[i / 5];  // some flat blocks as well
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) image[y * w + x] = {0.3f, 0.3f, 0.3f, 1};  // one colour
    }
    // The colour half of each DXT3 and DXT5 block is bytes 8..15, and with or without dithering
    // its c0 must exceed c1.
    for (const EncodedFormat& f : {kEncoded[1], kEncoded[2]}) {
        for (std::uint32_t flags : {0u, std::uint32_t{kCopyNoDither}}) {
            const auto blocks = Encode(image, f, w, h, flags);
            for (std::size_t b = 0; b < blocks.size(); b += 16) {
                const std::uint16_t c0 = blocks[b + 8] | (blocks[b + 9] << 8),
                                    c1 = blocks[b + 10] | (blocks[b + 11] << 8);
                EXPECT_GT(c0, c1) << f.name << " block " << b / 16;
            }
        }
    }
    // DXT1: texels whose alpha is not above the threshold come back transparent, the rest opaque.
    for (std::uint32_t i = 0; i < w * h; ++i) image[i].a = (i % 7 == 0) ? 0.5f : 1.0f;
    const auto blocks = Encode(image, kEncoded[0], w, h, 0);
    const auto decoded = Decode(blocks, kEncoded[0], w, h);
    for (std::uint32_t i = 0; i < w * h; ++i) EXPECT_EQ(decoded[i].a, i % 7 == 0 ? 0.0f : 1.0f) << i;
    for (std::size_t b = 0; b < blocks.size(); b += 8) {
        const std::uint16_t c0 = blocks[b] | (blocks[b + 1] << 8), c1 = blocks[b + 2] | (blocks[b + 3] << 8);
        bool has_transparent = false;
        // There are 8 blocks per row, so block b / 8 sits at column (b / 8) % 8 and row (b / 8) /
        // 8; texel i of it is at row by * 4 + i / 4, column bx * 4 + i % 4.
        const std::uint32_t bx = (b / 8) % (w / 4), by = (b / 8) / (w / 4);
        for (std::uint32_t i = 0; i < 16; ++i)
            has_transparent |= ((by * 4 + i / 4) * w + bx * 4 + i % 4) % 7 == 0;
        // A block is in three-colour order (c0 <= c1) exactly when it holds a transparent texel.
        EXPECT_EQ(c0 > c1, !has_transparent) << "block " << b / 8;
    }
}

TEST(DxtEncoder, DestinationEndianSwapsEveryWordOfTheBlocks) {
    const auto image = TestImage(8, 8, 11, false);
    const auto bytes = FloatSurface(image);
    std::vector<std::uint8_t> plain(32), swapped(32);
    // The two format words differ only in the destination byte order; the loop below shows the
    // second one swaps the two bytes of every 16-bit word.
    ASSERT_EQ(CompressXboxBlocks(plain, 16, 8, 8, 0x1A200012, {}, bytes, 128, kFormatFloatRgba, std::nullopt,
                                 kCopyNoDither, 0.5f),
              kStatusOk);
    ASSERT_EQ(CompressXboxBlocks(swapped, 16, 8, 8, 0x1A200052, {}, bytes, 128, kFormatFloatRgba,
                                 std::nullopt, kCopyNoDither, 0.5f),
              kStatusOk);
    for (std::size_t i = 0; i < 32; i += 2) {
        EXPECT_EQ(swapped[i], plain[i + 1]);
        EXPECT_EQ(swapped[i + 1], plain[i]);
    }
    // The encoder entry itself always writes little-endian blocks.
    std::vector<std::uint8_t> direct(32);
    ASSERT_EQ(EncodeDxtSurface(direct, 16, 8, 8, kDxtFormatDxt1, {}, bytes, 128, kFormatFloatRgba,
                               std::nullopt, kDxtFilterTriangle, 0.5f, false),
              kStatusOk);
    EXPECT_EQ(direct, plain);
}

TEST(CompressXboxBlocks, UnalignedRectanglesKeepTheTexelsAroundThem) {
    const EncodedFormat& f = kEncoded[5];  // DXN: exact steps, so old texels come back the same
    const auto image = TestImage(8, 8, 5, false);
    auto blocks = Encode(image, f, 8, 8, 0);
    const auto before = Decode(blocks, f, 8, 8);
    const std::vector<RgbaF> patch(2 * 2, RgbaF{1, 1, 1, 1});
    // The 2 x 2 patch at pitch 32 cannot supply the default 8 x 8 rectangle.
    ASSERT_EQ(CompressXboxBlocks(blocks, 32, 8, 8, f.word, Point{3, 3}, FloatSurface(patch), 32,
                                 kFormatFloatRgba, std::nullopt, 0, 0.5f),
              kStatusInvalidArg);  // the rectangle defaults to the destination's size
    // Texels 3..4 on both axes touch four blocks, each only partly, so the old texels of those
    // blocks are decoded and encoded again together with the patch.
    ASSERT_EQ(CompressXboxBlocks(blocks, 32, 8, 8, f.word, Point{3, 3}, FloatSurface(patch), 32,
                                 kFormatFloatRgba, Rect{0, 0, 2, 2}, 0, 0.5f),
              kStatusOk);
    const auto after = Decode(blocks, f, 8, 8);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 3 && x < 5 && y >= 3 && y < 5;
            const float want_r = inside ? 1.0f : before[y * 8 + x].r;
            // Old texels are quantised again with the endpoints the white patch widens (a half step
            // of 0.8 / 7); without them the blocks would read zeros there.
            EXPECT_NEAR(after[y * 8 + x].r, want_r, inside ? 0.0f : 0.08f) << x << "," << y;
        }
    }
}

TEST(CompressXboxBlocks, RefusedFormatsAndSizesWriteNothing) {
    // A 4 x 4 float image: 64 bytes per row, 256 in all.
    const auto bytes = FloatSurface(TestImage(4, 4, 1, false));
    std::vector<std::uint8_t> out(16, 0xCD);
    const auto untouched = out;
    EXPECT_EQ(
        CompressXboxBlocks(out, 8, 4, 4, 0x1A20003D, {}, bytes, 64, kFormatFloatRgba, std::nullopt, 0, 0.5f),
        kStatusNotImplemented);
    EXPECT_EQ(CompressXboxBlocks(out, 8, 4, 4, 0x1A200012, {}, bytes, 64, 0x1A20000D, std::nullopt, 0, 0.5f),
              kStatusNotImplemented);
    // An 8 x 8 surface of which the buffer holds blocks (0, 0) and (0, 1) only.
    EXPECT_EQ(CompressXboxBlocks(out, 8, 8, 8, 0x1A200012, Point{0, 4}, bytes, 64, kFormatFloatRgba,
                                 Rect{0, 0, 4, 4}, 0, 0.5f),
              kStatusOk);
    // The accepted call wrote block (0, 1); restoring the buffer lets the last check cover only
    // refused calls.
    out = untouched;
    // Point (4, 4) needs block (1, 1), at bytes 16..23 of a 16-byte buffer.
    EXPECT_EQ(CompressXboxBlocks(out, 8, 8, 8, 0x1A200012, Point{4, 4}, bytes, 64, kFormatFloatRgba,
                                 Rect{0, 0, 4, 4}, 0, 0.5f),
              kStatusInvalidArg);
    // 200 bytes fall short of the 256 that four rows at pitch 64 need.
    EXPECT_EQ(CompressXboxBlocks(out, 8, 4, 4, 0x1A200012, {}, std::span(bytes).first(200), 64,
                                 kFormatFloatRgba, std::nullopt, 0, 0.5f),
              kStatusInvalidArg);
    EXPECT_EQ(EncodeDxtSurface(out, 8, 4, 4, 0x1A200031, {}, bytes, 64, kFormatFloatRgba, std::nullopt, 4,
                               0.5f, false),
              kStatusNotImplemented);  // DXN is not the DXT encoder's
    // None of the refused calls changed a byte.
    EXPECT_EQ(out, untouched);
}

}  // namespace
}  // namespace xbox_texture
