// TEX resources to DDS images and back, on textures laid out by hand in the tests.
#include "arc_tool/converters/tex_dds/tex_dds_conversion.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <tuple>

#include "arc_tool/converters/tex_dds/tex_info_text.h"
#include "tex_test_support.h"

namespace {

using tex_test::Bytes;
using tex_test::Le32;

// The FourCC values "DXT1", "DXT3" and "DXT5" read as little-endian 32-bit numbers (0x31545844 for
// DXT1), which the RE5 textures below hold as their type.
constexpr std::uint32_t kDxt1 = 827611204, kDxt3 = 861165636, kDxt5 = 894720068;

Bytes DdsHeaderOf(const TexToDdsResult& result) {
    return Bytes(result.ddsHeader.begin(), result.ddsHeader.end());
}

// A one-level RE6 texture of the given type and size with 64 bytes of data.
Bytes SmallRe6(std::uint8_t type, bool big = false, std::uint32_t width = 16, std::uint32_t height = 8) {
    tex_test::Re6Fields fields;
    fields.type = type;
    fields.width = width;
    fields.height = height;
    return tex_test::Re6Texture(fields, Bytes(64, 0x5A), {20}, big);
}

// The whole 128-byte header of each template, assembled field by field.
struct TemplateCase {
    int layout;
    std::uint32_t type;
    std::uint32_t flags, pixelFlags;
    const char* fourCc;
    std::array<std::uint8_t, 4> bitCount;
    std::uint32_t masks[4];
    std::uint32_t caps;
    std::uint32_t pitch;  // of a 16 x 8 texture
    const char* ddsFormat;
};

class DdsTemplateTest : public testing::TestWithParam<TemplateCase> {};

TEST_P(DdsTemplateTest, HeaderOfEachKind) {
    const TemplateCase& c = GetParam();
    Bytes texture;
    if (c.layout == kTexLayoutRe5) {
        tex_test::Re5Fields fields;
        fields.type = c.type;
        fields.width = 16;
        fields.height = 8;
        fields.levels = 1;
        // Offset 44 is the 40-byte RE5 header plus one level offset.
        texture = tex_test::Re5Texture(fields, Bytes(64, 0x5A), {44}, false);
    } else {
        texture = SmallRe6(static_cast<std::uint8_t>(c.type));
    }
    const TexToDdsResult result = ConvertTexBytesToDds(texture, false, c.layout, "t");
    ASSERT_EQ(result.outcome, TexToDdsResult::Outcome::kConverted) << result.message;

    Bytes expected{'D', 'D', 'S', ' '};
    // After the magic: header size, flags, height 8, width 16, pitch, depth 0 and a mipmap count
    // of 1 for the one level; resize then zero-fills up to the pixel format at offset 76.
    for (std::uint32_t v : {124u, c.flags, 8u, 16u, c.pitch, 0u, 1u}) tex_test::Put32(expected, v, false);
    expected.resize(76);
    tex_test::Put32(expected, 32, false);
    tex_test::Put32(expected, c.pixelFlags, false);
    if (c.fourCc)
        expected.insert(expected.end(), c.fourCc, c.fourCc + 4);
    else
        tex_test::Put32(expected, 0, false);
    // The bit count goes in as raw bytes so ATI2's "A2XY" is compared byte for byte; the empty
    // masks of the block kinds give zeros, and resize(128) zeros the words after caps.
    expected.insert(expected.end(), c.bitCount.begin(), c.bitCount.end());
    for (std::uint32_t mask : c.masks) tex_test::Put32(expected, mask, false);
    tex_test::Put32(expected, c.caps, false);
    expected.resize(128);
    EXPECT_EQ(DdsHeaderOf(result), expected);
    // RE5 cases carry no DDSFormat name, so their info text is not checked here.
    if (c.layout != kTexLayoutRe5) {
        EXPECT_NE(result.infoText.find(std::string("\r\nDDSFormat=") + c.ddsFormat + "\r\n"),
                  std::string::npos)
            << result.infoText;
    }
}

// Type numbers are read per layout: 21 is DXT3 for RE6 but RGBA for RE5, and RE5's block types are
// the FourCC values above.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DdsTemplateTest,
    testing::Values(TemplateCase{kTexLayoutRe6, 19, 0x21007, 4, "DXT1", {}, {}, 0x1000, 64, "DXT1"},
                    TemplateCase{kTexLayoutRe6, 21, 0x21007, 4, "DXT3", {}, {}, 0x1000, 128, "DXT3"},
                    TemplateCase{kTexLayoutRe6, 24, 0x21007, 4, "DXT5", {}, {}, 0x401008, 128, "DXT5"},
                    TemplateCase{kTexLayoutRe6,
                                 7,
                                 0x100F,
                                 0x41,
                                 nullptr,
                                 {32, 0, 0, 0},
                                 {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                 0x1000,
                                 64,
                                 "RGBA"},
                    TemplateCase{kTexLayoutRe6,
                                 27,
                                 0xA1007,
                                 0x80000004,
                                 "ATI2",
                                 {'A', '2', 'X', 'Y'},
                                 {},
                                 0x401008,
                                 128,
                                 "3Dc/ATI2"},
                    // Types 25 and 31 depend on the layout.
                    TemplateCase{kTexLayoutRe6, 25, 0x21007, 4, "DXT1", {}, {}, 0x1000, 64, "DXT1"},
                    TemplateCase{kTexLayoutDmc4se, 25, 0xA1007, 4, "ATI1", {}, {}, 0x401008, 64, "ATI1"},
                    TemplateCase{kTexLayoutRe6, 31, 0x21007, 4, "DXT5", {}, {}, 0x401008, 128, "DXT5"},
                    TemplateCase{kTexLayoutDmc4se,
                                 31,
                                 0xA1007,
                                 0x80000004,
                                 "ATI2",
                                 {'A', '2', 'X', 'Y'},
                                 {},
                                 0x401008,
                                 128,
                                 "3Dc/ATI2"},
                    // RE5 DXT3 takes the DXT1 template with its own FourCC.
                    TemplateCase{kTexLayoutRe5, kDxt3, 0x21007, 4, "DXT3", {}, {}, 0x1000, 128, ""},
                    TemplateCase{kTexLayoutRe5, kDxt1, 0x21007, 4, "DXT1", {}, {}, 0x1000, 64, ""},
                    TemplateCase{kTexLayoutRe5, kDxt5, 0x21007, 4, "DXT5", {}, {}, 0x401008, 128, ""},
                    TemplateCase{kTexLayoutRe5,
                                 21,
                                 0x100F,
                                 0x41,
                                 nullptr,
                                 {32, 0, 0, 0},
                                 {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                 0x1000,
                                 64,
                                 ""}));

TEST(TexToDdsTest, PitchOrLinearSizeRoundsUpToWholeBlocks) {
    struct Case {
        DdsKind kind;
        std::uint32_t width, height, expected;
    };
    for (const Case& c :
         {Case{DdsKind::kRgba, 5, 3, 20}, Case{DdsKind::kDxt1, 5, 3, 16}, Case{DdsKind::kAti1, 1, 1, 8},
          Case{DdsKind::kDxt3, 8, 8, 64}, Case{DdsKind::kDxt5, 9, 4, 48}, Case{DdsKind::kAti2, 4, 4, 16}}) {
        // Worked: RGBA 5 x 3 is one row of 5 x 4 = 20 bytes; DXT1 5 x 3 rounds to 2 x 1 blocks of
        // 8 = 16; ATI1 1 x 1 is still one block of 8; DXT5 9 x 4 is 3 x 1 blocks of 16 = 48.
        EXPECT_EQ(DdsPitchOrLinearSize(c.kind, c.width, c.height), c.expected)
            << DdsKindName(c.kind) << " " << c.width << "x" << c.height;
    }
}

TEST(TexToDdsTest, BigEndianRe6BodyStartsAfterTheOffsetTable) {
    tex_test::Re6Fields fields;
    fields.width = 8;
    fields.height = 4;
    fields.levels = 3;
    Bytes data(24);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0xC0 + i);
    // Offsets 28, 44 and 52 are the 16-byte header and three offsets, then 16 bytes for 8 x 4 (2
    // blocks of 8) and 8 for 4 x 2; the 24 data bytes stop there, so the 2 x 1 level at 52 has no
    // bytes.
    const Bytes texture = tex_test::Re6Texture(fields, data, {28, 44, 52}, true);
    // Big-endian, the level count is the last byte of the word at offset 8.
    ASSERT_EQ(texture[11], 3);
    const TexToDdsResult result = ConvertTexBytesToDds(texture, true, kTexLayoutRe6, "t");
    ASSERT_EQ(result.outcome, TexToDdsResult::Outcome::kConverted) << result.message;
    const Bytes dds = result.Dds();
    // The last level (2 x 1) is not stored: the DDS holds its block as zeros.
    Bytes whole = data;
    whole.resize(32, 0);
    EXPECT_EQ(Bytes(dds.begin() + 128, dds.end()), whole);
    EXPECT_EQ(
        result.warning,
        "Warning: Texture t.tex holds 24 bytes of image data, but its 3 levels of 8x4 take 32 in whole "
        "blocks: its DDS holds the 8 bytes missing from its smaller levels as zeros, and so does a texture "
        "packed from it, even unedited: 8 bytes longer than this one.\n");
    // The DDS header is little-endian whatever the texture's order: height 4 at 12, width 8 at 16,
    // 3 levels at 28.
    EXPECT_EQ(Le32(dds, 12), 4u);
    EXPECT_EQ(Le32(dds, 16), 8u);
    EXPECT_EQ(Le32(dds, 28), 3u);
}

TEST(TexToDdsTest, TypesThatAreNotConvertedAreNamed) {
    struct Case {
        int layout;
        Bytes texture;
        std::string message;
    };
    tex_test::Re5Fields re5;
    re5.type = 5;
    // RE6 types are printed in hex and RE5 types in decimal, and the RE5 name comes without
    // ".tex". 0, 54, and 26 under kTexLayoutDmc4se are unsupported, while 55 and 255 are
    // unrecognized.
    const Case cases[] = {
        {kTexLayoutRe6, SmallRe6(0), "Unsupported DDS format 0x0 with ui\\icon.tex.\n"},
        {kTexLayoutRe6, SmallRe6(54), "Unsupported DDS format 0x36 with ui\\icon.tex.\n"},
        {kTexLayoutDmc4se, SmallRe6(26), "Unsupported DDS format 0x1A with ui\\icon.tex.\n"},
        {kTexLayoutRe6, SmallRe6(55), "Unrecognized DDS format 0x37 with ui\\icon.tex.\n"},
        {kTexLayoutRe6, SmallRe6(255), "Unrecognized DDS format 0xFF with ui\\icon.tex.\n"},
        {kTexLayoutRe5, tex_test::Re5Texture(re5, {}, {44}, false),
         "Unrecognized DDS format 5 with ui\\icon.\n"},
    };
    for (const Case& c : cases) {
        const TexToDdsResult result = ConvertTexBytesToDds(c.texture, false, c.layout, "ui\\icon");
        EXPECT_EQ(result.outcome, TexToDdsResult::Outcome::kRefused);
        EXPECT_EQ(result.message, c.message);
        // A refused texture gives neither DDS bytes nor info text.
        EXPECT_TRUE(result.Dds().empty());
        EXPECT_TRUE(result.infoText.empty());
    }
}

TEST(TexToDdsTest, ForeignDataIsPassedOverSilently) {
    const Bytes little = SmallRe6(19);
    // A little-endian RE6 read as big-endian, three bytes, layout 3 and an "XFS" start under RE5
    // must all come back as kNotTexture with an empty message, not as kRefused.
    for (const auto& [bytes, big, layout] :
         {std::tuple{little, true, int{kTexLayoutRe6}},
          std::tuple{Bytes{'T', 'E', 'X'}, false, int{kTexLayoutRe6}}, std::tuple{little, false, 3},
          std::tuple{Bytes{'X', 'F', 'S', 0, 1, 2}, false, int{kTexLayoutRe5}}}) {
        const TexToDdsResult result = ConvertTexBytesToDds(bytes, big, layout, "t");
        EXPECT_EQ(result.outcome, TexToDdsResult::Outcome::kNotTexture);
        EXPECT_EQ(result.message, "");
    }
}

TEST(TexToDdsTest, ResourceShorterThanItsHeaderIsRefused) {
    tex_test::Re6Fields fields;
    fields.levels = 3;
    // Three levels make a 28-byte RE6 header (16 plus 3 offsets) and two a 48-byte RE5 header (40
    // plus 2); every offset points at the end, so there is no level data.
    const Bytes re6 = tex_test::Re6Texture(fields, {}, {28, 28, 28}, false);
    tex_test::Re5Fields re5_fields;
    re5_fields.levels = 2;
    const Bytes re5 = tex_test::Re5Texture(re5_fields, {}, {48, 48}, true);
    // 27 and 47 bytes are one short of the whole header; 12 and 39 bytes end inside the 16- and
    // 40-byte fixed parts.
    const struct {
        std::span<const std::uint8_t> bytes;
        bool big;
        int layout;
    } cases[] = {
        {std::span(re6).first(27), false, kTexLayoutRe6},
        {std::span(re6).first(12), false, kTexLayoutDmc4se},
        {std::span(re5).first(47), true, kTexLayoutRe5},
        {std::span(re5).first(39), true, kTexLayoutRe5},
    };
    for (const auto& c : cases) {
        const TexToDdsResult result = ConvertTexBytesToDds(c.bytes, c.big, c.layout, "a\\b");
        EXPECT_EQ(result.outcome, TexToDdsResult::Outcome::kRefused) << c.bytes.size();
        // The message names the texture with ".tex" added to the name it was given.
        EXPECT_EQ(result.message, "Error: Texture a\\b.tex is shorter than its header.\n");
    }
    // The whole header with no level data is a texture all the same.
    EXPECT_EQ(ConvertTexBytesToDds(re6, false, kTexLayoutRe6, "t").outcome,
              TexToDdsResult::Outcome::kConverted);
}

struct OffsetCase {
    const char* fourCc;
    std::uint32_t bits, width, height, levels, headerLength;
    std::vector<std::uint32_t> expected;
};

class LevelOffsetTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(LevelOffsetTest, EachLevelStartsAfterTheWholePreviousOne) {
    const OffsetCase& c = GetParam();
    DdsHeaderFields fields;
    fields.width = c.width;
    fields.height = c.height;
    std::memcpy(fields.fourCc.data(), c.fourCc, 4);
    fields.rgbBitCount = c.bits;
    // Only width, height, fourCc and rgbBitCount are set; the level count and header length come
    // as arguments.
    EXPECT_EQ(ComputeTexLevelOffsets(fields, c.levels, c.headerLength), c.expected);
}

// Worked for DXT1 256 x 256 after a 52-byte header: 64 x 64 blocks of 8 end at 52 + 32768 = 32820,
// then the levels take 8192, 2048, 512, 128 and 32 bytes, then 8 each. For 24-bit 2 x 6 the level
// takes 36 bytes, then 1 x 3 takes 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelOffsetTest,
    testing::Values(
        // 8 x 4, 4 x 2, 2 x 1: two blocks, then one block.
        OffsetCase{"DXT1", 0, 8, 4, 3, 28, {28, 44, 52}},
        // 256 x 256 down to 1 x 1: the 2 x 2 level is a whole 8-byte block.
        OffsetCase{"DXT1", 0, 256, 256, 9, 52, {52, 32820, 41012, 43060, 43572, 43700, 43732, 43740, 43748}},
        OffsetCase{"ATI1", 0, 16, 4, 3, 28, {28, 60, 76}},
        OffsetCase{"DXT5", 0, 12, 20, 4, 32, {32, 272, 368, 400}},
        OffsetCase{"ATI2", 0, 4, 4, 3, 28, {28, 44, 60}},
        // Texels: 4 x 1, 2 x 1, 1 x 1 of 4 bytes.
        OffsetCase{"\0\0\0\0", 32, 4, 1, 3, 52, {52, 68, 76}},
        OffsetCase{"\0\0\0\0", 32, 8, 8, 4, 56, {56, 312, 376, 392}},
        OffsetCase{"\0\0\0\0", 24, 2, 6, 3, 28, {28, 64, 73}},
        OffsetCase{"\0\0\0\0", 16, 4, 4, 2, 24, {24, 56}}, OffsetCase{"\0\0\0\0", 12, 4, 4, 2, 24, {24, 40}},
        // More levels than halvings: each level past 1 x 1 still takes one block.
        OffsetCase{"DXT3", 0, 4, 4, 4, 32, {32, 48, 64, 80}}));

// 65535 x 65535 texels of 4 bytes are 17179344900 bytes, past 2^32, so one level (offset 44) fits
// but a second level's offset after it does not.
TEST(LevelOffsetTest, OffsetsBeyond32BitsAreRefused) {
    DdsHeaderFields fields;
    fields.width = 65535;
    fields.height = 65535;
    fields.rgbBitCount = 32;
    EXPECT_TRUE(ComputeTexLevelOffsets(fields, 1, 44));
    EXPECT_FALSE(ComputeTexLevelOffsets(fields, 2, 48));
}

TEST(DdsToTexTest, MipmapCountZeroGivesOneLevel) {
    // A stored mipmap count of 0 must still give one level: the RE6 texture is its 16-byte header,
    // one offset (20) and the 32 bytes of 8 x 8 DXT1, with 1 in the level count byte at 8.
    const Bytes dds = tex_test::Dds(8, 8, 0, "DXT1", 0, Bytes(32, 7));
    const DdsToTexResult re6 = BuildTexRe6FromDds({}, dds, false, "a.dds", "a.tex");
    ASSERT_TRUE(re6.ok) << re6.message;
    ASSERT_EQ(re6.Tex().size(), 20u + 32u);
    EXPECT_EQ(re6.Tex()[8], 1);
    EXPECT_EQ(Le32(re6.Tex(), 16), 20u);
    // RE5 the same way, with its 40-byte header and the one offset at 40.
    const DdsToTexResult re5 = BuildTexRe5FromDds({}, dds, false, "a.dds", "a.tex");
    ASSERT_TRUE(re5.ok) << re5.message;
    ASSERT_EQ(re5.Tex().size(), 44u + 32u);
    EXPECT_EQ(re5.Tex()[8], 1);
    EXPECT_EQ(Le32(re5.Tex(), 40), 44u);
}

TEST(DdsToTexTest, Re6SizeWordOfA256By512Image) {
    // 256 x 512 DXT5 is 64 x 128 blocks of 16 bytes, 131072.
    const Bytes dds = tex_test::Dds(256, 512, 1, "DXT5", 0, Bytes(256 * 512, 1));
    const DdsToTexResult result = BuildTexRe6FromDds({}, dds, false, "a.dds", "a.tex");
    ASSERT_TRUE(result.ok) << result.message;
    // Little-endian, the word at 8 keeps the level count in its low byte and above it height x
    // 2048 plus width / 4: here 512 x 2048 + 256 / 4.
    EXPECT_EQ(Le32(result.Tex(), 8) >> 8, 512u * 2048 + 64);
    EXPECT_EQ(Le32(result.Tex(), 8) & 0xFF, 1u);
}

TEST(DdsToTexTest, BigEndianRe6HeaderHoldsTheLevelCountInByte11) {
    // Big-endian, the word at 8 is stored high byte first, so the level count lands in byte 11;
    // the header's type and Byte1 go to bytes 14 and 15, and the offsets 28, 44 and 52 are
    // big-endian too.
    TexHeaderRe6 header;
    header.Textype = 19;
    header.Byte1 = 0xB1;
    const Bytes dds = tex_test::Dds(8, 4, 3, "DXT1", 0, Bytes(32, 3));
    const DdsToTexResult result = BuildTexRe6FromDds(header, dds, true, "a.dds", "a.tex");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.Tex()[11], 3);
    EXPECT_EQ(result.Tex()[14], 19);
    EXPECT_EQ(result.Tex()[15], 0xB1);
    EXPECT_EQ(tex_test::Be32(result.Tex(), 16), 28u);
    EXPECT_EQ(tex_test::Be32(result.Tex(), 20), 44u);
    EXPECT_EQ(tex_test::Be32(result.Tex(), 24), 52u);
}

TEST(DdsToTexTest, Re5TakesTheSizeFromTheDdsAndTheRestFromTheText) {
    // The header's width, height and level count (1, 1, 9) are replaced by the DDS's 4 x 2 and 2
    // levels, while type 21 and Uint3 come from the header. Offsets: 40 + 2 x 4 = 48, then 48 + 4
    // x 2 x 4 = 80.
    TexHeaderRe5 header;
    header.Width = 1;
    header.Height = 1;
    header.Mips = 9;
    header.Textype = 21;
    header.Uint3 = 0xABCDEF01;
    const Bytes dds = tex_test::Dds(4, 2, 2, nullptr, 32, Bytes(40, 9));
    const DdsToTexResult result = BuildTexRe5FromDds(header, dds, false, "a.dds", "a.tex");
    ASSERT_TRUE(result.ok) << result.message;
    tex_test::Re5Fields fields;
    fields.uint1 = 0;
    fields.uint2 = 0;
    fields.uint3 = 0xABCDEF01;
    fields.type = 21;
    fields.width = 4;
    fields.height = 2;
    fields.levels = 2;
    fields.byte1 = fields.byte2 = fields.byte3 = 0;
    fields.float1 = fields.float2 = fields.float3 = 0;
    EXPECT_EQ(result.Tex(), tex_test::Re5Texture(fields, Bytes(40, 9), {48, 80}, false));
}

struct RefusalCase {
    const char* what;
    int layout;
    Bytes dds;
    std::string message;
};

class DdsRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(DdsRefusalTest, NothingIsBuilt) {
    // Whatever the cause, a refusal builds no bytes and its message is compared whole.
    const RefusalCase& c = GetParam();
    const DdsToTexResult result = c.layout == kTexLayoutRe5
                                      ? BuildTexRe5FromDds({}, c.dds, false, "in\\a-ext.dds", "in\\a.tex")
                                      : BuildTexRe6FromDds({}, c.dds, false, "in\\a-ext.dds", "in\\a.tex");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.Tex().empty());
    EXPECT_EQ(result.message, c.message);
}

Bytes Dx10Dds() {
    // 20 zero bytes sit where the DX10 extension goes, then 16 data bytes; ReadDdsHeader spots the
    // case by the FourCC.
    Bytes dds = tex_test::Dds(4, 4, 1, "DX10", 0, Bytes(20 + 16, 0));
    return dds;
}

// The limits tested: 256 levels is one past 255; RE6 refuses height 8192 and width 8192 (widths go
// up to 8188 in steps of 4); RE5 refuses 65536 either way. The last case has 65535 x 65535 texels
// of 4 bytes, so its later offsets pass 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DdsRefusalTest,
    testing::Values(
        RefusalCase{"short", kTexLayoutRe6, Bytes(),
                    "Error: in\\a-ext.dds is shorter than a DDS header (128 bytes).\n"},
        RefusalCase{"127 bytes", kTexLayoutRe5, Bytes(127, 0),
                    "Error: in\\a-ext.dds is shorter than a DDS header (128 bytes).\n"},
        RefusalCase{"no magic", kTexLayoutRe6, Bytes(200, 0), "Error: in\\a-ext.dds is not a DDS image.\n"},
        RefusalCase{
            "DX10", kTexLayoutRe6, Dx10Dds(),
            "Error: in\\a-ext.dds has a DX10 header, which is not supported. Save it with a plain DDS "
            "header.\n"},
        RefusalCase{"256 mipmaps", kTexLayoutRe6, tex_test::Dds(4, 4, 256, "DXT1", 0, {}),
                    "Error: in\\a-ext.dds has 256 mipmaps, more than a texture holds (255).\n"},
        RefusalCase{
            "RE6 height", kTexLayoutRe6, tex_test::Dds(4, 8192, 1, "DXT1", 0, {}),
            "Error: Height value is too big in texture in\\a.tex (maximum allowed value is either 8191 or "
            "4096)\n"},
        RefusalCase{
            "RE6 width", kTexLayoutRe6, tex_test::Dds(8192, 4, 1, "DXT1", 0, {}),
            "Error: in\\a-ext.dds is 8192x4, but texture in\\a.tex holds widths up to 8188, in steps of "
            "4, so it is not packed; the texture stays as it was.\n"},
        RefusalCase{"RE5 width", kTexLayoutRe5, tex_test::Dds(65536, 4, 1, "DXT1", 0, {}),
                    "Error: in\\a-ext.dds is 65536x4, but texture in\\a.tex holds widths and heights up to "
                    "65535, so it is not packed; the texture stays as it was.\n"},
        RefusalCase{"RE5 height", kTexLayoutRe5, tex_test::Dds(4, 65536, 1, "DXT1", 0, {}),
                    "Error: in\\a-ext.dds is 4x65536, but texture in\\a.tex holds widths and heights up to "
                    "65535, so it is not packed; the texture stays as it was.\n"},
        RefusalCase{"offsets", kTexLayoutRe5, tex_test::Dds(65535, 65535, 3, nullptr, 32, {}),
                    "Error: The levels of texture in\\a.tex do not fit 32-bit offsets.\n"}),
    [](const testing::TestParamInfo<RefusalCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_': "RE6 height" gives RE6_height.
        std::string name;
        for (const char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// Textures laid out by hand go to DDS and info text and come back byte for byte.
struct RoundTripCase {
    const char* what;
    int layout;
    bool big;
    std::uint32_t type;
    std::uint32_t width, height, levels;
    std::uint32_t blockBytes, texelBytes;
};

class TexRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(TexRoundTripTest, TexToDdsAndBackIsByteIdentical) {
    const RoundTripCase& c = GetParam();
    const Bytes data = tex_test::LevelData(c.width, c.height, c.levels, c.blockBytes, c.texelBytes, c.type);
    Bytes texture;
    if (c.layout == kTexLayoutRe5) {
        tex_test::Re5Fields fields;
        fields.type = c.type;
        fields.width = static_cast<std::uint16_t>(c.width);
        fields.height = static_cast<std::uint16_t>(c.height);
        fields.levels = static_cast<std::uint8_t>(c.levels);
        // The first level starts after the 40 fixed RE5 header bytes and 4 bytes of offset a
        // level.
        texture = tex_test::Re5Texture(
            fields, data,
            tex_test::Offsets(40 + 4 * c.levels, c.width, c.height, c.levels, c.blockBytes, c.texelBytes),
            c.big);
    } else {
        tex_test::Re6Fields fields;
        fields.type = static_cast<std::uint8_t>(c.type);
        fields.width = c.width;
        fields.height = c.height;
        fields.levels = c.levels;
        // For RE6 the fixed header is 16 bytes, again followed by 4 bytes of offset a level.
        texture = tex_test::Re6Texture(
            fields, data,
            tex_test::Offsets(16 + 4 * c.levels, c.width, c.height, c.levels, c.blockBytes, c.texelBytes),
            c.big);
    }

    const TexToDdsResult converted = ConvertTexBytesToDds(texture, c.big, c.layout, "t");
    ASSERT_EQ(converted.outcome, TexToDdsResult::Outcome::kConverted) << converted.message;
    const Bytes dds = converted.Dds();
    // The DDS body must be the level data unchanged, with nothing added or dropped.
    EXPECT_EQ(Bytes(dds.begin() + 128, dds.end()), data);

    DdsToTexResult back;
    if (c.layout == kTexLayoutRe5) {
        TexHeaderRe5 header;
        // The info text is parsed into the header of the texture's layout, the other pointer null,
        // as that layout's builder needs.
        ASSERT_TRUE(ParseTexInfoText(converted.infoText, c.layout, &header, nullptr)) << converted.infoText;
        back = BuildTexRe5FromDds(header, dds, c.big, "t.dds", "t.tex");
    } else {
        TexHeaderRe6 header;
        ASSERT_TRUE(ParseTexInfoText(converted.infoText, c.layout, nullptr, &header)) << converted.infoText;
        back = BuildTexRe6FromDds(header, dds, c.big, "t.dds", "t.tex");
    }
    ASSERT_TRUE(back.ok) << back.message;
    // The rebuilt texture must equal the original byte for byte, header words and byte order
    // included.
    EXPECT_EQ(back.Tex(), texture);
}

// PC cases are little-endian and PS3 ones big-endian; the sizes include non-powers of two such as
// 12 x 20 and 20 x 12, and a single level.
INSTANTIATE_TEST_SUITE_P(
    Textures, TexRoundTripTest,
    testing::Values(RoundTripCase{"re5_pc_dxt1", kTexLayoutRe5, false, kDxt1, 64, 32, 7, 8, 0},
                    RoundTripCase{"re5_ps3_dxt5", kTexLayoutRe5, true, kDxt5, 16, 64, 5, 16, 0},
                    RoundTripCase{"re5_ps3_dxt3", kTexLayoutRe5, true, kDxt3, 8, 8, 1, 16, 0},
                    RoundTripCase{"re5_pc_rgba", kTexLayoutRe5, false, 21, 8, 2, 4, 0, 4},
                    RoundTripCase{"re5_ps3_rgba", kTexLayoutRe5, true, 21, 12, 20, 3, 0, 4},
                    RoundTripCase{"re6_pc_dxt1", kTexLayoutRe6, false, 19, 256, 128, 9, 8, 0},
                    RoundTripCase{"re6_ps3_dxt1", kTexLayoutRe6, true, 30, 8, 4, 3, 8, 0},
                    RoundTripCase{"re6_ps3_dxt5", kTexLayoutRe6, true, 23, 32, 64, 7, 16, 0},
                    RoundTripCase{"re6_pc_rgba", kTexLayoutRe6, false, 7, 16, 4, 5, 0, 4},
                    RoundTripCase{"re6_ps3_rgba", kTexLayoutRe6, true, 39, 4, 8, 4, 0, 4},
                    RoundTripCase{"re6_pc_ati2", kTexLayoutRe6, false, 27, 128, 64, 8, 16, 0},
                    RoundTripCase{"re6_ps3_ati2", kTexLayoutRe6, true, 27, 20, 12, 2, 16, 0},
                    RoundTripCase{"dmc4se_pc_ati1", kTexLayoutDmc4se, false, 25, 64, 16, 7, 8, 0},
                    RoundTripCase{"dmc4se_ps3_ati1", kTexLayoutDmc4se, true, 25, 12, 4, 3, 8, 0},
                    RoundTripCase{"dmc4se_ps3_ati2", kTexLayoutDmc4se, true, 31, 16, 32, 6, 16, 0}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.what); });

// The read-back before a rebuilt texture replaces the old one: the reader's header, compared with
// the fields, size and levels it was built with.
TEST(TexReadBack, FindsATextureThatReadsBackOtherwise) {
    TexHeaderRe6 header;
    header.Textype = 19;
    const Bytes dds = tex_test::Dds(8, 4, 1, "DXT1", 0, Bytes(16, 3));
    const DdsToTexResult built = BuildTexRe6FromDds(header, dds, false, "a.dds", "a.tex");
    ASSERT_TRUE(built.ok) << built.message;
    // A result read back as it was built gives an empty optional.
    EXPECT_FALSE(TexReadBackFault(built, kTexLayoutRe6, false));
    // Each copy changes one field and leaves the built bytes alone, so the read-back sees the
    // original texture and must name what differs: width, the header fields or the level data.
    DdsToTexResult wider = built;
    wider.width = 10;
    EXPECT_EQ(TexReadBackFault(wider, kTexLayoutRe6, false),
              std::optional<std::string>("it reads back as 8x4, not 10x4"));
    DdsToTexResult other_type = built;
    other_type.re6.Textype = 20;
    EXPECT_EQ(TexReadBackFault(other_type, kTexLayoutRe6, false),
              std::optional<std::string>("its header reads back with other fields"));
    DdsToTexResult short_data = built;
    // 8 bytes are half of the 16 that an 8 x 4 DXT1 level needs.
    short_data.levelData = short_data.levelData.first(8);
    EXPECT_EQ(TexReadBackFault(short_data, kTexLayoutRe6, false),
              std::optional<std::string>("its 1 levels run past its data"));
    TexHeaderRe6 unknown = header;
    unknown.Textype = 26;
    // Type 26 gives the reader's refusal text, naming rebuilt.tex and without the line end that
    // the refusals in TypesThatAreNotConvertedAreNamed carry.
    EXPECT_EQ(
        TexReadBackFault(BuildTexRe6FromDds(unknown, dds, false, "a.dds", "a.tex"), kTexLayoutRe6, false),
        std::optional<std::string>("Unsupported DDS format 0x1A with rebuilt.tex"));
}

}  // namespace
