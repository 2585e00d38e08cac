// Xbox TEX textures to TGA and back, on textures built in the tests with the texture services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/xbox_tex/tests/xbox_tex_test_support.h"
#include "arc_tool/converters/xbox_tex/xbox_tex_extraction.h"
#include "arc_tool/converters/xbox_tex/xbox_tex_rebuild.h"
#include "arc_tool/texture_image/d3d_format_names.h"
#include "arc_tool/texture_image/texture2d.h"
#include "arc_tool/texture_image/tga_reader.h"
#include "arc_tool/texture_image/tga_writer.h"
#include "arc_tool/xbox_texture/texture_layout.h"

namespace {

using namespace xbox_tex_test;
using Outcome = XboxTexToTgaResult::Outcome;

// These are the format words MakeXboxTex is given. The rebuild path works with the same words with
// 0x100 set, as the info-text cases and the FillXboxTextureHeader calls show.
constexpr std::uint32_t kDxt1 = 0x1A200052, kDxt5 = 0x1A200054, kDxt5a = 0x1A20007B, kCtx1 = 0x1A20007C,
                        kArgb = 0x18280086;

// The pixels of a TGA file the extraction wrote (header checked on the way).
Bytes TgaPixels(const Bytes& tga, std::uint16_t width, std::uint16_t height) {
    // These are the standard TGA fields: image type 2 (uncompressed true-colour), little-endian
    // width at 12 and height at 14, 32 bits per pixel, and descriptor 0x28 (8 alpha bits and a
    // top-left origin).
    EXPECT_GE(tga.size(), 18u);
    EXPECT_EQ(tga[2], 2);
    EXPECT_EQ(byte_order::LoadLe16(&tga[12]), width);
    EXPECT_EQ(byte_order::LoadLe16(&tga[14]), height);
    EXPECT_EQ(tga[16], 32);
    EXPECT_EQ(tga[17], 0x28);
    // Everything after the 18-byte header counts as pixels, so any extra bytes make the callers'
    // comparisons fail.
    return Bytes(tga.begin() + 18, tga.end());
}

// Reports a size mismatch, then compares only the common prefix; the bytes are promoted to int, so
// the difference cannot wrap.
int MaxDifference(const Bytes& a, const Bytes& b) {
    EXPECT_EQ(a.size(), b.size());
    int most = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

struct ExtractCase {
    const char* name;
    TexSpec spec;
    const char* formatText;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ExtractCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<ExtractCase> ExtractCases() {
    // Each spec is layout (0 for the Re5 cases, 1 for the Re6 ones), type, format word, width,
    // height and level count; the Textype check and the layout argument below bear this order out.
    // Re5 types repeat the low byte of the format word, while Re6 types are small numbers of their
    // own.
    return {
        {"Re5Argb64x32", {0, 0x86, kArgb, 64, 32, 3}, "RGBA"},
        {"Re6Dxt1NonSquare", {1, 0x14, kDxt1, 256, 64, 3}, "DXT1"},
        {"Re5Dxt1Square", {0, 0x52, kDxt1, 128, 128, 8}, "DXT1"},
        {"Re6Dxt5", {1, 0x1F, kDxt5, 64, 64, 1}, "DXT5"},
        {"Re5Dxt5", {0, 0x54, kDxt5, 64, 128, 2}, "DXT5"},
        {"Re6Dxt5a", {1, 0x19, kDxt5a, 32, 16, 2}, "DXT5A"},
        {"Re5Dxt5a", {0, 0x7B, kDxt5a, 64, 64, 1}, "DXT5A"},
        {"Re5Ctx1", {0, 0x7C, kCtx1, 64, 64, 1}, "CTX1"},
        {"Re6Ctx1NonSquare", {1, 0x1E, kCtx1, 32, 128, 1}, "CTX1"},
        // Level 0 in the packed mip tail.
        {"Re6Dxt1SmallInTail", {1, 0x13, kDxt1, 16, 16, 1}, "DXT1"},
        {"Re5ArgbSmallInTail", {0, 0x86, kArgb, 8, 8, 4}, "RGBA"},
        {"Re6Dxt5WideInTail", {1, 0x17, kDxt5, 256, 16, 2}, "DXT5"},
        {"Re5Dxt1TallInTail", {0, 0x52, kDxt1, 8, 64, 1}, "DXT1"},
        // Sizes that are not a multiple of 4.
        {"Re5Dxt1TenBySix", {0, 0x52, kDxt1, 10, 6, 1}, "DXT1"},
        {"Re5Dxt5ThirtyByEighteen", {0, 0x54, kDxt5, 30, 18, 1}, "DXT5"},
        {"Re6Dxt5EightBySix", {1, 0x18, kDxt5, 8, 6, 1}, "DXT5"},
        {"Re5Argb33x7", {0, 0x86, kArgb, 33, 7, 1}, "RGBA"},
        // Wider than the fixed row pitch of 3200 texels or 800 blocks.
        {"Re5ArgbWide", {0, 0x86, kArgb, 3300, 4, 1}, "RGBA"},
        {"Re6Dxt1Wide", {1, 0x13, kDxt1, 4000, 8, 1}, "DXT1"},
    };
}

class XboxTexToTga : public testing::TestWithParam<ExtractCase> {};

// Block formats are lossy, so their pixels are compared with the same image encoded and decoded;
// A8R8G8B8 must come back exactly.
TEST_P(XboxTexToTga, WritesTheKnownImageAndItsInfoText) {
    const ExtractCase& c = GetParam();
    const Bytes image = PatternImage(c.spec.width, c.spec.height);
    const Bytes tex = MakeXboxTex(c.spec, image);
    // "tex\\sample" is only the name that messages would use.
    const XboxTexToTgaResult result = ConvertXboxTexBytesToTga(tex, c.spec.layout, "tex\\sample");
    ASSERT_EQ(result.outcome, Outcome::kConverted) << result.message;
    const Bytes pixels = TgaPixels(result.tga, c.spec.width, c.spec.height);
    if (c.spec.format == kArgb) {
        EXPECT_EQ(pixels, image);
    } else {
        EXPECT_EQ(pixels, EncodedAndDecoded(c.spec.format, c.spec.width, c.spec.height, image));
    }
    // Lines end in CRLF, in the fixed order Width, Height, Format, optional Mips, Textype.
    std::string expected = "TEX\r\nWidth=" + std::to_string(c.spec.width) +
                           "\r\nHeight=" + std::to_string(c.spec.height) + "\r\nFormat=" + c.formatText +
                           "\r\n";
    // A Mips line appears only when there is more than one level.
    if (c.spec.levels > 1) expected += "Mips=" + std::to_string(c.spec.levels) + "\r\n";
    expected += "Textype=" + std::to_string(c.spec.type) + "\r\n";
    EXPECT_EQ(result.infoText, expected);
}

// gtest needs the names to be unique and made of letters, digits and underscores, which every case
// name is.
INSTANTIATE_TEST_SUITE_P(Textures, XboxTexToTga, testing::ValuesIn(ExtractCases()),
                         [](const testing::TestParamInfo<ExtractCase>& info) { return info.param.name; });

// Pins the bytes that the builder writes at 8 to 10 for 256x128, then checks that the parser reads
// them back as width and height.
TEST(XboxTexHeader, Re6SizeBytesGiveWidthAndHeight) {
    Bytes tex = MakeXboxTex({1, 0x14, kDxt1, 256, 128, 1}, PatternImage(256, 128));
    EXPECT_EQ(tex[8], 0x04);
    EXPECT_EQ(tex[9], 0x00);
    EXPECT_EQ(tex[10], 0x40);
    XboxTexInfo info;
    Bytes image;
    std::string message;
    ASSERT_TRUE(ParseXboxTexHeader(info, tex, 1, "t", image, message)) << message;
    EXPECT_EQ(info.width, 256);
    EXPECT_EQ(info.height, 128);
    EXPECT_EQ(info.levelCount, 1);
}

// 52 = 40 + 4 × 3: one 4-byte offset per level follows byte 40, which is the header size that the
// rebuild check also computes, so the parser derives 3 levels from where the first image starts.
TEST(XboxTexHeader, Re5LevelCountFollowsTheFirstImageOffset) {
    const Bytes tex = MakeXboxTex({0, 0x52, kDxt1, 64, 64, 3}, PatternImage(64, 64));
    EXPECT_EQ(byte_order::LoadBe32(&tex[40]), 52u);
    XboxTexInfo info;
    Bytes image;
    std::string message;
    ASSERT_TRUE(ParseXboxTexHeader(info, tex, 0, "t", image, message)) << message;
    EXPECT_EQ(info.levelCount, 3);
    EXPECT_EQ(info.secondImageOffset, byte_order::LoadBe32(&tex[44]));
    EXPECT_NE(XboxTexInfoText(info).find("Mips=3\r\n"), std::string::npos);
}

// 256 blocks of 16 bytes would need 4096 bytes per row, but the pitch is fixed at 12800 = 800
// blocks × 16. The untiled buffer is 1024 × 3200 bytes, which is 256 rows of that pitch.
TEST(XboxTexHeader, Dxt5Of1024x512UntilesIntoTheFixedPitchBuffer) {
    const Bytes tex = MakeXboxTex({1, 0x17, kDxt5, 1024, 512, 1}, PatternImage(1024, 512));
    XboxTexInfo info;
    Bytes image;
    std::string message;
    ASSERT_TRUE(ParseXboxTexHeader(info, tex, 1, "t", image, message)) << message;
    EXPECT_EQ(info.widthInBlocks, 256u);
    EXPECT_EQ(info.heightInBlocks, 128u);
    EXPECT_EQ(info.rowPitch, 12800u);
    EXPECT_EQ(info.blockBytes, 16u);
    ASSERT_TRUE(UntileTexImage(info, image, "t", message));
    EXPECT_EQ(image.size(), 1024u * 3200u);
}

// 18 header bytes plus 2 × 2 × 4 pixel bytes make 34, so the writer adds no ID field or footer.
TEST(XboxTexHeader, TwoByTwoArgbGivesA34ByteTga) {
    const XboxTexToTgaResult result =
        ConvertXboxTexBytesToTga(MakeXboxTex({0, 0x86, kArgb, 2, 2, 1}, PatternImage(2, 2)), 0, "t");
    ASSERT_EQ(result.outcome, Outcome::kConverted);
    EXPECT_EQ(result.tga.size(), 34u);
    EXPECT_EQ(result.tga[17], 0x28);
}

// message is empty for kNotTexture because such data is passed over without a message.
struct RefusalCase {
    const char* name;
    int layout;
    Bytes tex;
    Outcome outcome;
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

// tex is taken by value, so the shared base texture stays untouched; offset plus the patch size
// must lie within tex.
Bytes Patched(Bytes tex, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), tex.begin() + static_cast<std::ptrdiff_t>(offset));
    return tex;
}

// Only shrinks in these cases; a larger size would append zero bytes.
Bytes Cut(Bytes tex, std::size_t size) {
    tex.resize(size);
    return tex;
}

std::vector<RefusalCase> RefusalCases() {
    const Bytes re6 = MakeXboxTex({1, 0x14, kDxt1, 64, 64, 2}, PatternImage(64, 64));
    const Bytes re5 = MakeXboxTex({0, 0x52, kDxt1, 64, 64, 2}, PatternImage(64, 64));
    const std::uint32_t re6_end = static_cast<std::uint32_t>(re6.size());
    // Both bases are 64x64 DXT1 with 2 levels. Offsets are big-endian: Re6 keeps its type at 14,
    // first image offset at 16 and second offset at 20, while Re5 keeps its type at 23, its sides
    // at 12 and its first offset at 40. A wrong magic or 3 bytes give no message, while a header
    // cut inside its offset field is refused. Type 0x0E is known but unsupported, and an Re6 type
    // in an Re5 header is unrecognised, so types are checked per layout. Sides of 65535 fail on
    // data length rather than overflowing, and a zero width is refused by name.
    return {
        {"LittleEndianTex", 1, Patched(re6, 0, {'T', 'E', 'X', 0}), Outcome::kNotTexture, ""},
        {"PlaData", 1, Patched(re6, 0, {'P', 'L', 'A', 0}), Outcome::kNotTexture, ""},
        {"ThreeBytes", 1, Cut(re6, 3), Outcome::kNotTexture, ""},
        {"Re6HeaderCut", 1, Cut(re6, 18), Outcome::kRefused,
         "Error: tex\\t is too short for its TEX header. TGA conversion failed.\n"},
        {"Re5HeaderCut", 0, Cut(re5, 42), Outcome::kRefused,
         "Error: tex\\t is too short for its TEX header. TGA conversion failed.\n"},
        {"R32fNotSupported", 1, Patched(re6, 14, {0x0E}), Outcome::kRefused,
         "Error: Failed to convert tex\\t to TGA. DXT Format not supported yet.\n"},
        {"UnknownType", 1, Patched(re6, 14, {0x20}), Outcome::kRefused,
         "Error: Unrecognized texture format detected. Type is 32. File is tex\\t. TGA conversion failed.\n"},
        {"Re5TypeOfRe6", 0, Patched(re5, 23, {0x14}), Outcome::kRefused,
         "Error: Unrecognized texture format detected. Type is 20. File is tex\\t. TGA conversion failed.\n"},
        {"SecondOffsetBeforeFirst", 1, Patched(re6, 20, {0, 0, 0, 4}), Outcome::kRefused,
         "Error: Position of first Mip is earlier than primary image data in tex\\t.\n"},
        {"FirstOffsetAtTheEnd", 1,
         Patched(Patched(re6, 16,
                         {static_cast<std::uint8_t>(re6_end >> 24), static_cast<std::uint8_t>(re6_end >> 16),
                          static_cast<std::uint8_t>(re6_end >> 8), static_cast<std::uint8_t>(re6_end)}),
                 11, {1}),
         Outcome::kRefused,
         "Error: Tried to convert tex\\t to TGA, but image data pos value is invalid. Probably incorrectly "
         "read.\n"},
        {"SecondOffsetPastTheEnd", 1, Patched(re6, 20, {0x7F, 0, 0, 0}), Outcome::kRefused,
         "Error: Position of first Mip lies past the end of tex\\t.\n"},
        {"DataShorterThanTheSurface", 1, Patched(Cut(re6, 1000), 11, {1}), Outcome::kRefused,
         "Error: The image data of tex\\t is shorter than its 64x64 texture. TGA conversion failed.\n"},
        {"ClaimsAHugeTexture", 0, Patched(re5, 12, {0xFF, 0xFF, 0xFF, 0xFF}), Outcome::kRefused,
         "Error: The image data of tex\\t is shorter than its 65535x65535 texture. TGA conversion failed.\n"},
        {"WidthZero", 0, Patched(re5, 12, {0, 0}), Outcome::kRefused,
         "Error: tex\\t has a texture size of 0x64. TGA conversion failed.\n"},
    };
}

class XboxTexRefusal : public testing::TestWithParam<RefusalCase> {};

// Every refusal, whatever its outcome, leaves tga empty.
TEST_P(XboxTexRefusal, GivesItsMessageAndNoImage) {
    const RefusalCase& c = GetParam();
    const XboxTexToTgaResult result = ConvertXboxTexBytesToTga(c.tex, c.layout, "tex\\t");
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.message, c.message);
    EXPECT_TRUE(result.tga.empty());
}

INSTANTIATE_TEST_SUITE_P(Damaged, XboxTexRefusal, testing::ValuesIn(RefusalCases()),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// ---- The way back -------------------------------------------------------------------------

struct InfoTextCase {
    const char* name;
    std::string text;
    int width, height;
    // -1 stands for no format found; formatName is then empty.
    std::int64_t formatWord;
    std::string formatName;
    int levelCount;
};

void PrintTo(const InfoTextCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<InfoTextCase> InfoTextCases() {
    // The format is found by substring, with DXT5A tried before DXT5 so it is not taken for it,
    // and keys match by substring too. A first line of TEXTURE is accepted, but IMG yields
    // nothing. An empty line stops the reading, so values after it stay at their defaults, and a
    // missing or zero Mips gives 1.
    return {
        {"AsExtracted", "TEX\r\nWidth=256\r\nHeight=64\r\nFormat=DXT1\r\nMips=3\r\nTextype=19\r\n", 256, 64,
         0x1A200152, "D3DFMT_DXT1", 3},
        {"Dxt5aBeforeDxt5", "TEX\r\nFormat=DXT5A\r\n", 0, 0, 0x1A20017B, "D3DFMT_DXT5A", 1},
        {"Dxt5", "TEX\r\nFormat=DXT5\r\n", 0, 0, 0x1A200154, "D3DFMT_DXT5", 1},
        {"FormatBySubstring", "TEX\r\nFormat=xxDXT1yy\r\n", 0, 0, 0x1A200152, "D3DFMT_DXT1", 1},
        {"Ctx1", "TEX\r\nFormat=CTX1\r\n", 0, 0, 0x1A20017C, "D3DFMT_CTX1", 1},
        {"Rgba", "TEX\nFormat=RGBA\n", 0, 0, 0x18280186, "D3DFMT_A8R8G8B8", 1},
        {"UnknownFormat", "TEX\r\nFormat=BC3\r\n", 0, 0, -1, "", 1},
        {"KeyBySubstring", "TEX\r\nMyWidth=12\r\n", 12, 0, -1, "", 1},
        {"FirstLineTexture", "TEXTURE\r\nHeight=8\r\n", 0, 8, -1, "", 1},
        {"FirstLineImg", "IMG\r\nWidth=8\r\nFormat=DXT1\r\n", 0, 0, -1, "", 1},
        {"EmptyLineEndsReading", "TEX\r\nWidth=8\r\n\r\nHeight=8\r\nFormat=DXT1\r\n", 8, 0, -1, "", 1},
        {"MipsZeroIsOne", "TEX\r\nMips=0\r\n", 0, 0, -1, "", 1},
        {"NoMipsIsOne", "TEX\r\nWidth=4\r\n", 4, 0, -1, "", 1},
        {"Empty", "", 0, 0, -1, "", 1},
    };
}

class XboxInfoText : public testing::TestWithParam<InfoTextCase> {};

TEST_P(XboxInfoText, GivesTheValues) {
    const InfoTextCase& c = GetParam();
    const XboxTexInfoValues values = ParseXboxTexInfoText(c.text);
    EXPECT_EQ(values.width, c.width);
    EXPECT_EQ(values.height, c.height);
    EXPECT_EQ(values.formatWord, c.formatWord);
    EXPECT_EQ(values.formatName, c.formatName);
    EXPECT_EQ(values.levelCount, c.levelCount);
}

INSTANTIATE_TEST_SUITE_P(Texts, XboxInfoText, testing::ValuesIn(InfoTextCases()),
                         [](const testing::TestParamInfo<InfoTextCase>& info) { return info.param.name; });

// The D3DFMT_ prefix must match case for case, but the rest of the name need not; LIN_ sets
// linear, and any other name clears it. A wrong prefix or an empty name is kStatusInvalidArg,
// while an unknown name is kStatusFail.
TEST(D3dFormatNames, FindRowsByNameWithTheirPrefixes) {
    using texture_image::ParseD3dFormatName;
    bool linear = true;
    int row = -1;
    EXPECT_EQ(ParseD3dFormatName("D3DFMT_dxt5", linear, row), texture_image::kStatusOk);
    EXPECT_FALSE(linear);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(ParseD3dFormatName("D3DFMT_LIN_A8R8G8B8", linear, row), texture_image::kStatusOk);
    EXPECT_TRUE(linear);
    EXPECT_EQ(row, 30);
    EXPECT_EQ(ParseD3dFormatName("D3DFMT_CTX1", linear, row), texture_image::kStatusOk);
    EXPECT_EQ(row, 69);
    EXPECT_EQ(texture_image::D3dFormatNames()[static_cast<std::size_t>(row)].format, 0x1A20017Cu);
    EXPECT_EQ(ParseD3dFormatName("d3dfmt_DXT1", linear, row), texture_image::kStatusInvalidArg);
    EXPECT_EQ(ParseD3dFormatName("", linear, row), texture_image::kStatusInvalidArg);
    EXPECT_EQ(ParseD3dFormatName("D3DFMT_BC3", linear, row), texture_image::kStatusFail);
    EXPECT_EQ(texture_image::D3dFormatNames().size(), 74u);
}

// Extraction and the way back in memory: the TGA and text of a texture are turned into new image
// data, which goes behind the texture's own header.
struct RoundTrip {
    Bytes tex;
    XboxTexToTgaResult extracted;
    XboxTexDataResult built;
    Bytes rebuilt;
};

// Runs extraction, info-text parsing, data building and header replacement in that order. EXPECT
// lets a failed step fall through so the caller still gets every field; the warning must be empty
// because the TGA has the info text's size.
RoundTrip ExtractAndRebuild(const TexSpec& spec, const Bytes& image) {
    RoundTrip trip;
    trip.tex = MakeXboxTex(spec, image);
    trip.extracted = ConvertXboxTexBytesToTga(trip.tex, spec.layout, "t");
    EXPECT_EQ(trip.extracted.outcome, Outcome::kConverted) << trip.extracted.message;
    trip.built =
        BuildXboxTexData(ParseXboxTexInfoText(trip.extracted.infoText), trip.extracted.tga, "t.tga", "t.txt");
    EXPECT_EQ(trip.built.outcome, XboxTexDataResult::Outcome::kBuilt) << trip.built.message;
    EXPECT_TRUE(trip.built.warning.empty()) << trip.built.warning;
    std::string message;
    EXPECT_TRUE(ReplaceTexImageData(trip.tex, spec.layout, trip.built.data, "t.tex", trip.rebuilt, message))
        << message;
    return trip;
}

// A level made from the one before by averaging 2 x 2 groups of pixels (an odd last row or
// column is left out; a side of 1 pairs with itself).
std::vector<double> Halved(const std::vector<double>& pixels, std::uint32_t width, std::uint32_t height) {
    // For example, width 3 gives w = 1 using columns 0 and 1, so column 2 is left out. Width 1
    // gives sx = min(dx, 0) = 0 both times. Sums are divided by 4 without rounding.
    const std::uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
    std::vector<double> out(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (std::uint32_t dy = 0; dy < 2; ++dy)
                    for (std::uint32_t dx = 0; dx < 2; ++dx) {
                        const std::uint32_t sx = std::min(2 * x + dx, width - 1),
                                            sy = std::min(2 * y + dy, height - 1);
                        sum += pixels[(std::size_t{sy} * width + sx) * 4 + c];
                    }
                out[(std::size_t{y} * w + x) * 4 + c] = sum / 4;
            }
    return out;
}

// The expected values are unrounded doubles, so even a perfect 8-bit result can differ by up to
// 0.5.
double MaxDifference(const Bytes& a, const std::vector<double>& b) {
    EXPECT_EQ(a.size(), b.size());
    double most = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

struct LevelCheck {
    const char* name;
    TexSpec spec;
    // Largest difference of a channel from the box-filtered image: what the block encoding loses
    // (0 for A8R8G8B8, whose levels differ only by the rounding of each texel to 8 bits).
    int tolerance;
};

void PrintTo(const LevelCheck& c, std::ostream* out) {
    *out << c.name;
}

class TgaToXboxTex : public testing::TestWithParam<LevelCheck> {};

// Every level is the level before it halved, in the texture's format, where the services put it;
// the header stays as it was; a second extraction gives the first image back (exactly for
// A8R8G8B8).
TEST_P(TgaToXboxTex, RebuildsEveryLevelBehindTheKeptHeader) {
    const LevelCheck& c = GetParam();
    const TexSpec& spec = c.spec;
    // Channels repeat every 4 texels in x and y, matching the 4x4 blocks. Colour stays at or below
    // 48 + 48 + 80 = 176, and alpha runs from 207 to 255.
    Bytes image(std::size_t{spec.width} * spec.height * 4);
    for (std::uint32_t y = 0; y < spec.height; ++y)
        for (std::uint32_t x = 0; x < spec.width; ++x)
            for (int ch = 0; ch < 4; ++ch)
                image[(std::size_t{y} * spec.width + x) * 4 + ch] = static_cast<std::uint8_t>(
                    ch == 3 ? 255 - 16 * ((x + y) % 4) : 16 * (x % 4) + 16 * ((y + ch) % 4) + 40 * ch);
    const RoundTrip trip = ExtractAndRebuild(spec, image);

    // For example, layout 1 with 3 levels gives 16 + 12 = 28. These bytes, and the file's length,
    // must survive byte for byte.
    const std::size_t header_size = (spec.layout == 0 ? 40u : 16u) + 4u * spec.levels;
    ASSERT_EQ(trip.rebuilt.size(), trip.tex.size());
    EXPECT_TRUE(std::equal(trip.tex.begin(), trip.tex.begin() + static_cast<std::ptrdiff_t>(header_size),
                           trip.rebuilt.begin()));

    xbox_texture::XboxTextureHeader header;
    std::uint64_t base_size = 0, mip_size = 0;
    // Lays out the same format word the info text yields (0x100 set) and returns the sizes of the
    // base level and of all mips together, which locate each level below.
    xbox_texture::FillXboxTextureHeader(spec.width, spec.height, spec.levels, 0, spec.format | 0x100, 0, 0, 0,
                                        xbox_texture::kMipsAfterBase, 0, header, base_size, mip_size);
    // The built data must be exactly one base plus its mips, with nothing extra.
    ASSERT_EQ(trip.built.data.size(), base_size + mip_size);

    const Bytes top = TgaPixels(trip.extracted.tga, spec.width, spec.height);
    // Starts from the extracted top level, which has already been through the block encoding, so
    // each level is judged against a box filter of what the rebuild was given.
    std::vector<double> expected(top.begin(), top.end());
    std::uint32_t width = spec.width, height = spec.height;
    for (std::uint32_t level = 0; level < spec.levels; ++level) {
        if (level > 0) {
            expected = Halved(expected, width, height);
            width = std::max(1u, width / 2);
            height = std::max(1u, height / 2);
        }
        std::uint64_t offset = xbox_texture::GetXboxMipLevelOffset(header, 0, level);
        // Mip offsets count from the start of the mips, which follow the base, so base_size is
        // added for levels past 0.
        if (level > 0 && mip_size > 0) offset += base_size;
        const Bytes elements =
            LevelElements(trip.built.data, spec.format, spec.width, spec.height, level, offset);
        const Bytes decoded = DecodeElements(spec.format, width, height, elements);
        // The 0.5 absorbs rounding each averaged texel to 8 bits.
        EXPECT_LE(MaxDifference(decoded, expected), c.tolerance + 0.5)
            << "level " << level << ", " << width << " x " << height;
    }

    const XboxTexToTgaResult again = ConvertXboxTexBytesToTga(trip.rebuilt, spec.layout, "t");
    ASSERT_EQ(again.outcome, Outcome::kConverted);
    EXPECT_EQ(again.infoText, trip.extracted.infoText);
    // Only A8R8G8B8 must survive a second extraction unchanged.
    EXPECT_LE(MaxDifference(again.tga, trip.extracted.tga), spec.format == kArgb ? 0 : c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Textures, TgaToXboxTex,
                         testing::Values(LevelCheck{"Argb64x32AllLevels", {0, 0x86, kArgb, 64, 32, 7}, 0},
                                         LevelCheck{"ArgbSmallInTail", {0, 0x86, kArgb, 16, 8, 4}, 0},
                                         LevelCheck{
                                             "Dxt1Of256x64WithThreeLevels", {1, 0x14, kDxt1, 256, 64, 3}, 24},
                                         LevelCheck{"Dxt5Square", {0, 0x54, kDxt5, 64, 64, 4}, 24},
                                         LevelCheck{"Dxt5aSmall", {1, 0x19, kDxt5a, 16, 16, 5}, 4},
                                         LevelCheck{"Ctx1", {0, 0x7C, kCtx1, 32, 32, 3}, 4},
                                         LevelCheck{"Dxt1TenBySix", {0, 0x52, kDxt1, 10, 6, 2}, 24}),
                         [](const testing::TestParamInfo<LevelCheck>& info) { return info.param.name; });

// The info text must describe the texture whose header stays; the rebuilt texture is read back.
TEST(TgaToXboxTex, InfoTextAgainstTheHeaderAndTheReadBack) {
    const TexSpec spec{0, 0x86, kArgb, 64, 32, 1};
    const Bytes tex = MakeXboxTex(spec, PatternImage(64, 32));
    XboxTexInfo info;
    std::string message;
    // The header, read once, is what every info text below is checked against.
    ASSERT_TRUE(ReadXboxTexInfo(info, tex, 0, "t", message)) << message;
    // A missing Width or Mips is accepted, and only values that are given and differ are faults.
    // Textype=-122 matches type 134 because the 8-bit field takes both readings (-122 + 256 =
    // 134). Blanks around a value are passed over, but, unlike the parsing, the format must be one
    // name exactly. A Textype after an empty line is never seen, so the fault names the line that
    // ended the reading.
    const struct {
        std::string text;
        std::optional<std::string> fault;
    } cases[] = {
        {"TEX\r\nWidth=64\r\nHeight=32\r\nFormat=RGBA\r\nTextype=134\r\n", std::nullopt},
        {"TEX\r\nFormat= RGBA\t\r\nMips=1\r\nTextype=-122\r\n", std::nullopt},
        {"TEX\r\nWidth=32\r\nHeight=32\r\nFormat=RGBA\r\n", "Width=32, but the texture is 64 wide"},
        {"TEX\r\nHeight=33\r\nFormat=RGBA\r\n", "Height=33, but the texture is 32 high"},
        {"TEX\r\nFormat=DXT5\r\n", "Format=DXT5, but the texture is RGBA"},
        {"TEX\r\nFormat=RGBA\r\nMips=2\r\n", "Mips=2, but the texture has 1 level"},
        {"TEX\r\nFormat=RGBA\r\nMips=2x\r\n", "Mips=2x is no number"},
        {"TEX\r\nFormat=RGBA\r\nWidth=\r\n", "Width= is no number"},
        {"TEX\r\nFormat=RGBA junk\r\nTextype=134\r\n",
         "Format=RGBA junk is not one format name (DXT1, DXT5A, DXT5, CTX1 or RGBA)"},
        {"TEX\r\nFormat=RGBA\r\n", "it gives no Textype line, and the texture's type is 134"},
        {"TEX\r\nFormat=RGBA\r\n\r\nTextype=134\r\n",
         "it gives no Textype line before line 3, which holds no \"=\" and ends the reading, and the "
         "texture's type is 134"},
        {"TEX\r\nFormat=RGBA\r\nTextype=135\r\n", "Textype=135, but the texture's type is 134"},
        {"TEX\r\nFormat=RGBA\r\nTextype=256\r\n", "Textype=256 is more than its field holds (-128 to 255)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        XboxTexInfoValues values = ParseXboxTexInfoText(c.text);
        EXPECT_EQ(XboxInfoTextFault(values, info), c.fault);
    }
    // Dropping the last 100 bytes is enough to fall short of 64x32; the message names the file
    // "rebuilt" and has neither the "Error: " prefix nor a line end.
    EXPECT_FALSE(XboxTexReadBackFault(tex, 0, info));
    EXPECT_EQ(XboxTexReadBackFault(std::span(tex).first(tex.size() - 100), 0, info),
              std::optional<std::string>(
                  "The image data of rebuilt is shorter than its 64x32 texture. TGA conversion failed"));
}

TEST(TgaToXboxTex, ResamplesATgaOfAnotherSizeToTheInfoTextsSize) {
    const Bytes tga = texture_image::EncodeTga32(16, 8, PatternImage(16, 8));
    // The 16x8 TGA is resampled to the info text's 32x32 with a warning, and the data is sized as
    // one 32x32 A8R8G8B8 level.
    XboxTexInfoValues values = ParseXboxTexInfoText("TEX\r\nWidth=32\r\nHeight=32\r\nFormat=RGBA\r\n");
    const XboxTexDataResult built = BuildXboxTexData(values, tga, "a.tga", "a.txt");
    ASSERT_EQ(built.outcome, XboxTexDataResult::Outcome::kBuilt);
    EXPECT_EQ(built.warning,
              "Warning: a.tga is 16x8 texels, not the 32x32 of a.txt; resampled to that size.\n");
    xbox_texture::XboxTextureHeader header;
    std::uint64_t base_size = 0, mip_size = 0;
    xbox_texture::FillXboxTextureHeader(32, 32, 1, 0, 0x18280186, 0, 0, 0, xbox_texture::kMipsAfterBase, 0,
                                        header, base_size, mip_size);
    EXPECT_EQ(built.data.size(), base_size + mip_size);
}

TEST(TgaToXboxTex, LevelCountStopsAtTheFullChain) {
    texture_image::CTexture2D texture;
    texture.formatName = "D3DFMT_DXT1";
    texture.levelCount = 20;
    const Bytes tga = texture_image::EncodeTga32(256, 256, PatternImage(256, 256));
    ASSERT_EQ(texture_image::PrepareTextureImage(texture, tga), texture_image::kStatusOk);
    // 256 halves to 1 in 8 steps, giving 9 levels, so the requested 20 is cut down; the width
    // comes from the TGA.
    EXPECT_EQ(texture.levelCount, 9);
    EXPECT_EQ(texture.width, 256);
}

TEST(TgaToXboxTex, RefusesADamagedTgaAndAnOversizedInfoText) {
    const XboxTexInfoValues values = ParseXboxTexInfoText("TEX\r\nFormat=DXT1\r\n");
    Bytes tga = texture_image::EncodeTga32(4, 4, PatternImage(4, 4));
    // The TGA loses its last pixel byte.
    tga.pop_back();
    XboxTexDataResult built = BuildXboxTexData(values, tga, "a.tga", "a.txt");
    EXPECT_EQ(built.outcome, XboxTexDataResult::Outcome::kRefused);
    EXPECT_EQ(built.message.rfind("Error: Couldn't read the TGA image a.tga", 0), 0u) << built.message;

    tga = texture_image::EncodeTga32(4, 4, PatternImage(4, 4));
    built = BuildXboxTexData(ParseXboxTexInfoText("TEX\r\nWidth=65535\r\nHeight=65535\r\nFormat=DXT1\r\n"),
                             tga, "a.tga", "a.txt");
    EXPECT_EQ(built.outcome, XboxTexDataResult::Outcome::kRefused);
    EXPECT_EQ(built.message,
              "Error: a.txt asks for a texture of 65535x65535 texels, more than this program can build.\n");

    // A TGA that claims more texels than the program holds is refused before its pixels are read.
    tga = texture_image::EncodeTga32(4, 4, PatternImage(4, 4));
    // Width and height at 12 to 15 become 65535 each, which is refused from the header alone; the
    // message says "convert", where an oversized info text says "build".
    tga[12] = tga[13] = tga[14] = tga[15] = 0xFF;
    built = BuildXboxTexData(values, tga, "a.tga", "a.txt");
    EXPECT_EQ(built.outcome, XboxTexDataResult::Outcome::kRefused);
    EXPECT_EQ(built.message, "Error: a.tga is 65535x65535 texels, more than this program can convert.\n");
}

// Sides above 16384 are fine as long as the texels are few: the RE5 header holds 16-bit sides.
TEST(TgaToXboxTex, WideTexturesOfFewTexelsComeBack) {
    // 20000 fits the 16-bit side. With a single A8R8G8B8 level the rebuilt file must equal the
    // original byte for byte.
    const std::uint16_t width = 20000, height = 4;
    const Bytes image = PatternImage(width, height);
    const RoundTrip trip = ExtractAndRebuild({0, 0x86, kArgb, width, height, 1}, image);
    EXPECT_EQ(trip.rebuilt, trip.tex);
    EXPECT_EQ(TgaPixels(trip.extracted.tga, width, height), image);
}

TEST(ReplaceTexImageData, KeepsTheHeaderAndRefusesAFileTooShortForIt) {
    Bytes tex = MakeXboxTex({1, 0x14, kDxt1, 64, 64, 1}, PatternImage(64, 64));
    const Bytes data = {1, 2, 3};
    Bytes rebuilt;
    std::string message;
    ASSERT_TRUE(ReplaceTexImageData(tex, 1, data, "a.tex", rebuilt, message));
    // One level in layout 1 puts the first image at 16 + 4 = 20. Everything from there is replaced
    // by data, whatever its length, even 3 bytes.
    Bytes expected(tex.begin(), tex.begin() + 20);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(rebuilt, expected);
    // Shorter than the first image offset's field, than the offset it holds, or an offset inside
    // that field.
    const std::vector<Bytes> damaged = {Bytes(), Bytes(tex.begin(), tex.begin() + 19),
                                        Patched(tex, 16, {0x7F, 0, 0, 0}), Patched(tex, 16, {0, 0, 0, 4})};
    for (const Bytes& file : damaged) {
        // message is cleared, so each case must produce the message on its own.
        message.clear();
        EXPECT_FALSE(ReplaceTexImageData(file, 1, data, "a.tex", rebuilt, message)) << file.size();
        EXPECT_EQ(message, "Error: a.tex is too short for its TEX header; left unchanged.\n");
    }
    // The RE5 layout reads the first image offset at 40.
    EXPECT_FALSE(
        ReplaceTexImageData(Bytes(tex.begin(), tex.begin() + 43), 0, data, "a.tex", rebuilt, message));
}

}  // namespace
