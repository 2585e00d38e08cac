// The texture info text: its exact lines, and how the reader takes them back.
#include "arc_tool/converters/tex_dds/tex_info_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

// Uint fields are printed as signed 32-bit numbers, so 0xFFFFFFFE shows as -2 and 0x80000000 as
// -2147483648, and floats print with six decimals.
TEST(TexInfoTextTest, Re5LinesWithNegativeU32AndSixDecimalFloats) {
    TexHeaderRe5 header;
    header.Textype = 894720068;  // "DXT5"
    header.Width = 512;
    header.Height = 128;
    header.Mips = 10;
    header.Byte1 = 255;
    header.Byte2 = 0;
    header.Byte3 = 7;
    header.Float1 = std::bit_cast<std::uint32_t>(1.5f);
    header.Float2 = std::bit_cast<std::uint32_t>(-0.25f);
    header.Float3 = std::bit_cast<std::uint32_t>(3.0f);
    header.Uint1 = 0xFFFFFFFE;
    header.Uint2 = 0x80000000;
    header.Uint3 = 42;
    EXPECT_EQ(WriteTexInfoTextRe5(header),
              "TEX\r\nTexversion=RE5\r\nTextype=894720068\r\nWidth=512\r\nHeight=128\r\nMips=10\r\n"
              "Byte1=255\r\nByte2=0\r\nByte3=7\r\nFloat1=1.500000\r\nFloat2=-0.250000\r\nFloat3=3.000000\r\n"
              "Uint1=-2\r\nUint2=-2147483648\r\nUint3=42\r\n");

    TexHeaderRe5 back;
    // ParseTexInfoText fills the Re5 or the Re6 header according to the layout, so the unused one
    // may be null.
    ASSERT_TRUE(ParseTexInfoText(WriteTexInfoTextRe5(header), kTexLayoutRe5, &back, nullptr));
    EXPECT_EQ(WriteTexInfoTextRe5(back), WriteTexInfoTextRe5(header));
    EXPECT_EQ(back.Uint1, 0xFFFFFFFEu);
    EXPECT_EQ(back.Uint2, 0x80000000u);
    EXPECT_EQ(back.Float2, std::bit_cast<std::uint32_t>(-0.25f));
}

// Every float comes back to its bits: "%f" where that is exact, else the shortest decimal that
// is, and a NaN with its sign and fraction bits.
TEST(TexInfoTextTest, Re5FloatsReadBackToTheSameBits) {
    // Each case pairs float bits with the exact text expected for them.
    const struct {
        std::uint32_t bits;
        const char* text;
    } cases[] = {
        {0x3FC00000, "1.500000"},
        {0xC2800000, "-64.000000"},
        {0x80000000, "-0.000000"},
        {0x3EAAAAAB, "0.33333334"},
        {0x33D6BF95, "1e-07"},
        {0x3DCCCCCD, "0.100000"},
        {0x3F800001, "1.0000001"},
        {0x00000001, "1e-45"},
        {0x80800000, "-1.1754944e-38"},
        {0x7F7FFFFF, "340282346638528859811704183484516925440.000000"},
        {0x7F800000, "inf"},
        {0xFF800000, "-inf"},
        {0x7FC00001, "nan(0x400001)"},
        {0x7FC00000, "nan"},
        {0xFFC00000, "-nan"},
        {0x7F800001, "nan(0x1)"},
        {0xFFFFFFFF, "-nan(0x7FFFFF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        TexHeaderRe5 header;
        header.Float2 = c.bits;
        const std::string text = WriteTexInfoTextRe5(header);
        // A null text would skip the exact-line check and test only that the bits read back.
        if (c.text != nullptr) {
            // Framing the value with the Float1 and Float3 lines makes the match cover the whole
            // value, not just a prefix of it.
            EXPECT_NE(
                text.find("\r\nFloat1=0.000000\r\nFloat2=" + std::string(c.text) + "\r\nFloat3=0.000000\r\n"),
                std::string::npos)
                << text;
        }
        TexHeaderRe5 back;
        ASSERT_TRUE(ParseTexInfoText(text, kTexLayoutRe5, &back, nullptr));
        EXPECT_EQ(back.Float2, c.bits);
    }
    // Six-decimal texts are read as before; blanks may lead a NaN's text.
    TexHeaderRe5 header;
    // A NaN keeps its sign and the fraction given in parentheses, so " -nan(0x2)" becomes
    // 0xFF800002: the sign bit, an all-ones exponent and a fraction of 2, with no other bit added.
    ASSERT_TRUE(ParseTexInfoText("TEX\r\nTexversion=RE5\r\nFloat1=0.333333\r\nFloat2= -nan(0x2)\r\n",
                                 kTexLayoutRe5, &header, nullptr));
    // A six-decimal value that is not exact reads back as the nearest float to that decimal.
    EXPECT_EQ(header.Float1, std::bit_cast<std::uint32_t>(0.333333f));
    EXPECT_EQ(header.Float2, 0xFF800002u);
}

// The version line names the layout passed in, and the DDS kind given as the third argument
// becomes the last line.
TEST(TexInfoTextTest, Re6LinesNameTheLayoutAndTheDdsKind) {
    TexHeaderRe6 header;
    header.Textype = 31;
    header.SizeBits = Re6SizeBits(256, 512);
    header.Mips = 9;
    // 0x90000001 prints as -1879048191, as a signed 32-bit value.
    header.Uint1 = 0x90000001;
    header.Byte1 = 1;
    header.Byte2 = 2;
    header.Byte3 = 200;
    const std::string body =
        "Textype=31\r\nWidth=256\r\nHeight=512\r\nMips=9\r\nUint1=-1879048191\r\nByte1=1\r\n"
        "Byte2=2\r\nByte3=200\r\n";
    EXPECT_EQ(WriteTexInfoTextRe6(header, kTexLayoutRe6, "DXT5"),
              "TEX\r\nTexversion=RE6\r\n" + body + "DDSFormat=DXT5\r\n");
    EXPECT_EQ(WriteTexInfoTextRe6(header, kTexLayoutDmc4se, "3Dc/ATI2"),
              "TEX\r\nTexversion=DMC4SE\r\n" + body + "DDSFormat=3Dc/ATI2\r\n");

    TexHeaderRe6 back;
    ASSERT_TRUE(
        ParseTexInfoText(WriteTexInfoTextRe6(header, kTexLayoutRe6, "DXT5"), kTexLayoutRe6, nullptr, &back));
    EXPECT_EQ(back.Uint1, header.Uint1);
    EXPECT_EQ(back.Mips, 9);
    EXPECT_EQ(back.Textype, 31);
    EXPECT_EQ(back.Byte1, 1);
    EXPECT_EQ(back.Byte2, 2);
    EXPECT_EQ(back.Byte3, 200);
    EXPECT_EQ(back.SizeBits, 0u) << "the size comes from the DDS, not from the text";
}

// Value lines read before the version line are still stored once the version proves to fit the
// layout.
TEST(TexInfoTextTest, VersionLineAfterValueLinesStillKeepsThem) {
    TexHeaderRe6 header;
    ASSERT_TRUE(ParseTexInfoText("TEX\r\nByte1=5\r\nUint1=-1\r\nTexversion=RE6\r\nTextype=27\r\n",
                                 kTexLayoutRe6, nullptr, &header));
    EXPECT_EQ(header.Byte1, 5);
    EXPECT_EQ(header.Uint1, 0xFFFFFFFFu);
    EXPECT_EQ(header.Textype, 27);
}

// Lines may end in a bare LF, and the empty line has no '=', so Byte2 after it is never read.
TEST(TexInfoTextTest, ALineWithoutEqualsEndsTheReading) {
    TexHeaderRe5 header;
    ASSERT_TRUE(
        ParseTexInfoText("TEX\nTexversion=RE5\nByte1=9\n\nByte2=8\n", kTexLayoutRe5, &header, nullptr));
    EXPECT_EQ(header.Byte1, 9);
    EXPECT_EQ(header.Byte2, 0);
    // The version after the empty line is never seen.
    EXPECT_FALSE(
        ParseTexInfoText("TEX\r\nByte1=9\r\n\r\nTexversion=RE5\r\n", kTexLayoutRe5, &header, nullptr));
}

// "Mips =4" still sets Mips because the key only has to appear in the line, and "2.5=x" reads as
// 2.5 because the value starts after the first '='.
TEST(TexInfoTextTest, KeysAreFoundBySubstringAndValuesKeepLaterEquals) {
    TexHeaderRe5 header;
    ASSERT_TRUE(ParseTexInfoText("TEX\r\nTexversion=RE5\r\nMips =4\r\n Float1=2.5=x\r\nUint3=  -3\r\n",
                                 kTexLayoutRe5, &header, nullptr));
    EXPECT_EQ(header.Mips, 4);
    EXPECT_EQ(header.Float1, std::bit_cast<std::uint32_t>(2.5f));
    // The leading blanks are skipped, and -3 is kept as 0xFFFFFFFD.
    EXPECT_EQ(header.Uint3, 0xFFFFFFFDu);
}

// Values are wrapped to the field size: 257 in a byte gives 1, 65537 in 16 bits gives 1, and -1 in
// a byte gives 255.
TEST(TexInfoTextTest, IntegersAreCutToTheFieldWidth) {
    TexHeaderRe5 header;
    ASSERT_TRUE(ParseTexInfoText("TEX\r\nTexversion=RE5\r\nByte1=257\r\nWidth=65537\r\nMips=-1\r\n",
                                 kTexLayoutRe5, &header, nullptr));
    EXPECT_EQ(header.Byte1, 1);
    EXPECT_EQ(header.Width, 1);
    EXPECT_EQ(header.Mips, 255);
}

// One case: the text, the layout it is read for, and whether it must be accepted.
struct VersionCase {
    const char* text;
    int texFormat;
    bool accepted;
};

class TexInfoTextVersionTest : public testing::TestWithParam<VersionCase> {};

// Both outputs are given, so only the text and the layout decide the result.
TEST_P(TexInfoTextVersionTest, LayoutFamilyDecides) {
    TexHeaderRe5 re5;
    TexHeaderRe6 re6;
    EXPECT_EQ(ParseTexInfoText(GetParam().text, GetParam().texFormat, &re5, &re6), GetParam().accepted);
}

// RE6 and DMC4SE are accepted for either RE6-family layout, layout 3 is refused, a text with no
// version line is refused, and the first line passes whenever it contains TEX anywhere.
INSTANTIATE_TEST_SUITE_P(Cases, TexInfoTextVersionTest,
                         testing::Values(VersionCase{"TEX\r\nTexversion=RE5\r\n", kTexLayoutRe5, true},
                                         VersionCase{"TEX\r\nTexversion=RE6\r\n", kTexLayoutRe5, false},
                                         VersionCase{"TEX\r\nTexversion=RE5\r\n", kTexLayoutRe6, false},
                                         VersionCase{"TEX\r\nTexversion=RE6\r\n", kTexLayoutRe6, true},
                                         VersionCase{"TEX\r\nTexversion=DMC4SE\r\n", kTexLayoutRe6, true},
                                         VersionCase{"TEX\r\nTexversion=RE6\r\n", kTexLayoutDmc4se, true},
                                         VersionCase{"TEX\r\nTexversion=RE6\r\n", 3, false},
                                         VersionCase{"TEX\r\nTextype=19\r\n", kTexLayoutRe6, false},
                                         VersionCase{"TGA\r\nTexversion=RE6\r\n", kTexLayoutRe6, false},
                                         VersionCase{"xTEXx\r\nTexversion=RE6\r\n", kTexLayoutRe6, true},
                                         VersionCase{"", kTexLayoutRe6, false},
                                         // A wrong version stops at once, even after a right one.
                                         VersionCase{"TEX\r\nTexversion=RE6\r\nTexversion=RE5\r\n",
                                                     kTexLayoutRe6, false}));

// A path that does not exist yields false and prints nothing to standard output.
TEST(TexInfoTextTest, MissingFileIsRefusedSilently) {
    TexHeaderRe6 header;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadTexInfoText("no such folder\\no such text.txt", kTexLayoutRe6, nullptr, &header));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
