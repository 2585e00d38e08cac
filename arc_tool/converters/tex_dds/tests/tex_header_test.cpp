// TEX header layouts read from and written to bytes laid out by hand, in both byte orders.
#include "arc_tool/converters/tex_dds/tex_header.h"

#include <gtest/gtest.h>

#include <bit>

#include "tex_test_support.h"

namespace {

using tex_test::Bytes;

// Re6SizeBits packs the height times 2048 plus the width over 4, so 256 by 512 gives 512 * 2048 +
// 64 = 1048640, and Re6Width and Re6Height recover both sides from that one word.
TEST(TexHeaderTest, Re6SizeBitsOfA256By512Image) {
    const std::uint32_t v = 512 * 2048 + 256 / 4;
    EXPECT_EQ(Re6SizeBits(256, 512), v);
    EXPECT_EQ(Re6Width(v), 256u);
    EXPECT_EQ(Re6Height(v), 512u);
}

// Both sides are accepted up to 8191 and refused from 8192.
TEST(TexHeaderTest, Re6SizeLimits) {
    EXPECT_TRUE(Re6WidthFits(8191));
    EXPECT_FALSE(Re6WidthFits(8192));
    EXPECT_TRUE(Re6HeightFits(8191));
    EXPECT_FALSE(Re6HeightFits(8192));
    // The largest fitting size still reads back.
    EXPECT_EQ(Re6Width(Re6SizeBits(8188, 8190)), 8188u);
    EXPECT_EQ(Re6Height(Re6SizeBits(8188, 8190)), 8190u);
}

TEST(TexHeaderTest, BigEndianRe6HeaderHoldsTheLevelCountInByte11) {
    TexHeaderRe6 header;
    header.Uint1 = 0xA1A2A3A4;
    header.Mips = 3;
    // Re6SizeBits(8, 4) is 4 * 2048 + 8 / 4 = 8194, so the big-order word at offset 8 reads
    // 0x00200203: the size bits moved up one byte, with the level count 3 in the low byte 11.
    header.SizeBits = Re6SizeBits(8, 4);
    header.Byte1 = 0xB1;
    header.Textype = 19;
    header.Byte2 = 0xB2;
    header.Byte3 = 0xB3;
    // Three levels give a 28-byte result: 16 header bytes plus one 4-byte offset per level.
    const std::uint32_t offsets[] = {28, 44, 52};
    const Bytes big = WriteTexHeader(header, offsets, true);
    const Bytes expected = {0,  'X',  'E', 'T', 0xA1, 0xA2, 0xA3, 0xA4, 0x00, 0x20, 0x02, 3, 0xB3, 0xB2,
                            19, 0xB1, 0,   0,   0,    28,   0,    0,    0,    44,   0,    0, 0,    52};
    EXPECT_EQ(big, expected);
    const Bytes little = WriteTexHeader(header, offsets, false);
    // In little order the low byte of each word comes first, so the level count lands at byte 8
    // and the type at byte 13.
    ASSERT_EQ(little.size(), 28u);
    EXPECT_EQ(little[8], 3);
    EXPECT_EQ(little[13], 19);
    // The two byte orders differ only by reversing each 4-byte group, so every little-order word
    // read as little equals the big-order word read as big.
    for (std::size_t i = 0; i < 28; i += 4) {
        EXPECT_EQ(tex_test::Le32(little, i), tex_test::Be32(big, i)) << "group at " << i;
    }
}

TEST(TexHeaderTest, BigEndianRe5HeaderReversesEachFieldAndKeepsBytes8To11) {
    tex_test::Re5Fields fields;
    fields.width = 0x0102;
    fields.height = 0x0304;
    fields.levels = 2;
    // The second offset has four distinct bytes, so any byte left out of place changes the
    // compared output.
    const Bytes hand = tex_test::Re5Texture(fields, {}, {48, 0x01020304}, true);
    TexHeaderRe5 header;
    header.Uint1 = fields.uint1;
    header.Mips = 2;
    header.Byte1 = 1;
    header.Byte2 = 2;
    header.Byte3 = 3;
    header.Width = 0x0102;
    header.Height = 0x0304;
    header.Uint2 = fields.uint2;
    header.Textype = fields.type;
    header.Float1 = std::bit_cast<std::uint32_t>(fields.float1);
    header.Float2 = std::bit_cast<std::uint32_t>(fields.float2);
    header.Float3 = std::bit_cast<std::uint32_t>(fields.float3);
    header.Uint3 = fields.uint3;
    const std::uint32_t offsets[] = {48, 0x01020304};
    EXPECT_EQ(WriteTexHeader(header, offsets, true), hand);
    // Bytes 8 to 11 hold the level count and the three single bytes in field order, without the
    // reversal the 32-bit fields get.
    EXPECT_EQ(Bytes(hand.begin() + 8, hand.begin() + 12), Bytes({2, 1, 2, 3}));
    EXPECT_EQ(Bytes(hand.begin() + 20, hand.begin() + 24), Bytes({'1', 'T', 'X', 'D'}));
}

// The parameter is the byte order, true for big.
class TexHeaderOrderTest : public testing::TestWithParam<bool> {};

TEST_P(TexHeaderOrderTest, Re5FieldsReadFromHandMadeBytes) {
    const bool big = GetParam();
    tex_test::Re5Fields f;
    f.width = 640;
    f.height = 200;
    f.levels = 2;
    // Ten pixel bytes follow the header, so the written header is compared against only the first
    // 48 bytes: 40 fixed bytes and two 4-byte level offsets.
    const Bytes bytes = tex_test::Re5Texture(f, Bytes(10, 0xEE), {48, 0xDEADBEEF}, big);
    const auto header = ReadTexHeaderRe5(bytes, big);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Uint1, f.uint1);
    EXPECT_EQ(header->Mips, 2);
    EXPECT_EQ(header->Byte1, 1);
    EXPECT_EQ(header->Byte2, 2);
    EXPECT_EQ(header->Byte3, 3);
    EXPECT_EQ(header->Width, 640);
    EXPECT_EQ(header->Height, 200);
    EXPECT_EQ(header->Uint2, f.uint2);
    EXPECT_EQ(header->Textype, f.type);
    EXPECT_EQ(header->Float1, std::bit_cast<std::uint32_t>(f.float1));
    EXPECT_EQ(header->Float2, std::bit_cast<std::uint32_t>(f.float2));
    EXPECT_EQ(header->Float3, std::bit_cast<std::uint32_t>(f.float3));
    EXPECT_EQ(header->Uint3, f.uint3);
    EXPECT_EQ(ReadTexLevelOffset(bytes, kTexLayoutRe5, 1, big), 0xDEADBEEFu);
    const std::uint32_t offsets[] = {48, 0xDEADBEEF};
    // Writing the fields just read must reproduce the hand-made header byte for byte.
    EXPECT_EQ(WriteTexHeader(*header, offsets, big), Bytes(bytes.begin(), bytes.begin() + 48));
}

TEST_P(TexHeaderOrderTest, Re6FieldsReadFromHandMadeBytes) {
    const bool big = GetParam();
    tex_test::Re6Fields f;
    f.width = 1024;
    f.height = 96;
    f.levels = 2;
    f.type = 45;
    const Bytes bytes = tex_test::Re6Texture(f, {}, {24, 0x12345678}, big);
    const auto header = ReadTexHeaderRe6(bytes, big);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Uint1, f.uint1);
    EXPECT_EQ(header->Mips, 2);
    EXPECT_EQ(Re6Width(header->SizeBits), 1024u);
    EXPECT_EQ(Re6Height(header->SizeBits), 96u);
    EXPECT_EQ(header->Byte1, f.byte1);
    EXPECT_EQ(header->Textype, 45);
    EXPECT_EQ(header->Byte2, f.byte2);
    EXPECT_EQ(header->Byte3, f.byte3);
    EXPECT_EQ(ReadTexLevelOffset(bytes, kTexLayoutRe6, 1, big), 0x12345678u);
    // Level 2 is past the two levels in the header and yields no offset.
    EXPECT_FALSE(ReadTexLevelOffset(bytes, kTexLayoutRe6, 2, big));
    const std::uint32_t offsets[] = {24, 0x12345678};
    EXPECT_EQ(WriteTexHeader(*header, offsets, big), bytes);
}

TEST_P(TexHeaderOrderTest, ShortOrForeignResourcesAreNotRead) {
    const bool big = GetParam();
    const Bytes re5 = tex_test::Re5Texture({}, {}, {}, big);
    EXPECT_TRUE(ReadTexHeaderRe5(re5, big));
    // One byte short of the 40 fixed bytes is refused.
    EXPECT_FALSE(ReadTexHeaderRe5(std::span(re5).first(39), big));
    // The magic is checked in the requested order, so bytes written in one order are refused when
    // read in the other.
    EXPECT_FALSE(ReadTexHeaderRe5(re5, !big));
    const Bytes re6 = tex_test::Re6Texture({}, {}, {}, big);
    EXPECT_TRUE(ReadTexHeaderRe6(re6, big));
    EXPECT_FALSE(ReadTexHeaderRe6(std::span(re6).first(15), big));
    EXPECT_FALSE(ReadTexHeaderRe6(re6, !big));
    // The magic needs all four bytes; three are not enough.
    EXPECT_TRUE(HasTexMagic(std::span(re6).first(4), big));
    EXPECT_FALSE(HasTexMagic(std::span(re6).first(3), big));
    EXPECT_FALSE(ReadTexLevelOffset(re6, kTexLayoutRe6, 0, big));
}

// The name printer adds Big or Little to each test name, in place of the parameter index.
INSTANTIATE_TEST_SUITE_P(ByteOrders, TexHeaderOrderTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Big" : "Little";
                         });

}  // namespace
