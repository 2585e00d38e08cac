// Side texts saved as UTF-16 with their byte-order mark are read as the same text in UTF-8; UTF-16
// that is not well formed is told apart, with where; UTF-16 without its mark is recognised by its
// start; other texts are left as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/converters/text_encoding.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The code units as little-endian or big-endian bytes.
Bytes Units(std::initializer_list<std::uint16_t> units, bool big) {
    // Each unit is split into its high and low byte; big puts the high byte first, so the mark
    // 0xFEFF gives FE FF big-endian and FF FE little-endian.
    Bytes bytes;
    for (const std::uint16_t unit : units) {
        const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit);
        bytes.push_back(big ? high : low);
        bytes.push_back(big ? low : high);
    }
    return bytes;
}

// utf8 is checked only when fault is empty; fault is the exact message, whose position counts
// bytes from the file's start, the 2-byte mark included.
struct Case {
    const char* what;
    std::initializer_list<std::uint16_t> units;  // the mark included
    std::string utf8;                            // what converts before a fault
    std::string fault;
};

// In "a first half at the end" 0xD83D is unit 2, after the mark and 'a', so byte 4. "two and three
// bytes" holds 0x7FF and 0x800, the last two-byte and the first three-byte characters.
const Case kCases[] = {
    {"ASCII", {0xFEFF, 'L', 'O', 'T', '\r', '\n'}, "LOT\r\n", ""},
    {"the mark alone", {0xFEFF}, "", ""},
    {"two and three bytes",
     {0xFEFF, 0x00E9, 0x20AC, 0x7FF, 0x800, 0xFFFF},
     "\xC3\xA9\xE2\x82\xAC\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
     ""},
    {"a surrogate pair",
     {0xFEFF, 'a', 0xD83D, 0xDE00, 'b'},
     "a\xF0\x9F\x98\x80"
     "b",
     ""},
    {"the first and last pairs",
     {0xFEFF, 0xD800, 0xDC00, 0xDBFF, 0xDFFF},
     "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     ""},
    {"a mark after the first is a character", {0xFEFF, 0xFEFF, 'x'}, "\xEF\xBB\xBFx", ""},
    {"a zero unit stays, for the readers to refuse", {0xFEFF, 'a', 0, 'b'}, std::string("a\0b", 3), ""},
    {"a first half at the end", {0xFEFF, 'a', 0xD83D}, "a", "an unpaired surrogate (0xD83D) at byte 4"},
    {"a first half before a character",
     {0xFEFF, 0xD83D, 'a'},
     "",
     "an unpaired surrogate (0xD83D) at byte 2"},
    {"two first halves", {0xFEFF, 0xD83D, 0xD83D, 0xDE00}, "", "an unpaired surrogate (0xD83D) at byte 2"},
    {"a second half alone", {0xFEFF, 'a', 'b', 0xDE00}, "ab", "an unpaired surrogate (0xDE00) at byte 6"},
};

TEST(Utf16TextAsUtf8, ConvertsWellFormedTextAndSaysWhereItIsNot) {
    for (const bool big : {false, true}) {
        for (const Case& c : kCases) {
            // Every case starts with a mark, so a result is expected even when the text has a
            // fault.
            const std::optional<Utf16Text> text = Utf16TextAsUtf8(Units(c.units, big));
            ASSERT_TRUE(text) << c.what;
            EXPECT_EQ(text->fault, c.fault) << c.what << (big ? " big-endian" : "");
            if (c.fault.empty()) {
                EXPECT_EQ(text->utf8, c.utf8) << c.what;
            }
        }
    }
}

TEST(Utf16TextAsUtf8, OddSizesAreNotWellFormed) {
    for (const bool big : {false, true}) {
        for (Bytes bytes :
             {Units({0xFEFF, 'a'}, big), Units({0xFEFF}, big), Units({0xFEFF, 0xD83D, 0xDE00}, big)}) {
            // One byte after an even-sized text, even after the mark alone or a whole pair, must
            // give the odd-size fault, which names no position.
            bytes.push_back('b');
            const std::optional<Utf16Text> text = Utf16TextAsUtf8(bytes);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->fault, "an odd number of bytes");
        }
    }
}

// Only FF FE or FE FF at the start counts as a mark here: FF FF, one byte of a mark, half a mark,
// the UTF-8 mark and unmarked UTF-16 all give nothing.
TEST(Utf16TextAsUtf8, OtherTextsAreReadAsTheyStand) {
    const Bytes cases[] = {
        {},                                 // empty
        {0xFF},                             // one byte of a mark
        {'L', 0, 'O', 0, 'T', 0},           // UTF-16 without its mark: UnmarkedUtf16Encoding
        {0xEF, 0xBB, 0xBF, 'L', 'O', 'T'},  // UTF-8 with its mark
        {0xFE, 'L', 'O', 'T'},              // half a mark
        {0xFF, 0xFF, 'x', 0},
    };
    for (const Bytes& bytes : cases) EXPECT_FALSE(Utf16TextAsUtf8(bytes)) << bytes.size();
}

// Every piece size from 1 to all 20 bytes is tried, so pieces end inside a code unit, between the
// halves of a pair and inside the mark; the converter must carry those parts across Convert calls.
TEST(Utf16ToUtf8, PiecesOfAnySizeGiveTheWholeText) {
    for (const bool big : {false, true}) {
        const Bytes bytes =
            Units({0xFEFF, 'G', 0xD83D, 0xDE00, 0x00E9, 0x20AC, '\r', '\n', 0xDBFF, 0xDFFF}, big);
        // The whole-text conversion is the reference; the mark, fed to the converter with the
        // rest, must not appear in out.
        const std::string whole = Utf16TextAsUtf8(bytes)->utf8;
        for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
            Utf16ToUtf8 converter(big);
            std::string out;
            for (std::size_t at = 0; at < bytes.size(); at += piece) {
                const std::size_t size = std::min(piece, bytes.size() - at);
                ASSERT_TRUE(converter.Convert(std::span(bytes).subspan(at, size), out)) << piece;
            }
            // The text ends on a whole character, so Finish reports success.
            EXPECT_TRUE(converter.Finish()) << piece;
            EXPECT_EQ(out, whole) << piece;
        }
        // A fault found in a later piece names its byte in the whole file.
        Utf16ToUtf8 converter(big);
        std::string out;
        // Five units make 10 bytes; the first piece of 5 ends inside 'c', and the lone 0xDE00 is
        // unit 4, byte 8 of the whole file though byte 3 of the second piece.
        const Bytes broken = Units({0xFEFF, 'a', 'b', 'c', 0xDE00}, big);
        EXPECT_TRUE(converter.Convert(std::span(broken).first(5), out));
        EXPECT_FALSE(converter.Convert(std::span(broken).subspan(5), out));
        // Once a fault is found, Finish also reports failure.
        EXPECT_FALSE(converter.Finish());
        EXPECT_EQ(converter.Fault(), "an unpaired surrogate (0xDE00) at byte 8");
    }
}

// The cases expect the mark dropped, a trailing odd byte or first half of a pair dropped without a
// fault, and a start that is neither marked nor UTF-16, such as "XFS\0", returned byte for byte.
TEST(TextStartAsUtf8, TheFirstCharactersAfterAMark) {
    const struct {
        Bytes start;
        std::string text;
    } cases[] = {
        {{'G', 'M', 'D', '\r', '\n'}, "GMD\r\n"},
        {{0xEF, 0xBB, 0xBF, 'G', 'M', 'D', '\r'}, "GMD\r"},
        {Units({0xFEFF, 'G', 'M', 'D', '\r'}, false), "GMD\r"},
        {Units({0xFEFF, 'G', 'M', 'D', '\r'}, true), "GMD\r"},
        // A start cut in a code unit or a pair gives what converts before it.
        {{0xFF, 0xFE, 'G', 0, 'M'}, "G"},
        {Units({0xFEFF, 'G', 0xD83D}, false), "G"},
        {{'X', 'F', 'S', 0}, std::string("XFS\0", 4)},
        // UTF-16 without its mark, as far as the start goes.
        {Units({'G', 'M', 'D', '\r', '\n'}, false), "GMD\r\n"},
        {Units({'G', 'M', 'D', '\r', '\n'}, true), "GMD\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextStartAsUtf8(c.start), c.text);
}

// As the cases require: at least two whole code units, and each of the first units, up to four,
// must hold exactly one zero byte, all on the same side; a zero as the second byte means
// little-endian. A trailing odd byte is ignored, and marked texts never match.
TEST(UnmarkedUtf16Encoding, TheFirstCodeUnitsEachHoldOneZeroByteOnTheSameSide) {
    constexpr auto kNone = std::nullopt;
    constexpr auto kLittle = TextEncoding::kUtf16LittleEndian, kBig = TextEncoding::kUtf16BigEndian;
    const struct {
        const char* what;
        Bytes bytes;
        std::optional<TextEncoding> encoding;
    } cases[] = {
        {"a first line, little-endian", Units({'G', 'M', 'D', '\r', '\n', 'L'}, false), kLittle},
        {"a first line, big-endian", Units({'<', '?', 'x', 'm', 'l', ' '}, true), kBig},
        {"two code units are enough", Units({'T', 'X'}, false), kLittle},
        {"an odd byte at the end, little-endian", {'G', 0, 'M', 0, 'D'}, kLittle},
        {"an odd byte at the end, big-endian", {0, 'G', 0, 'M', 0}, kBig},
        {"a character of Latin-1", Units({0x00E9, 'x'}, false), kLittle},
        {"only the first four units count", Units({'L', 'O', 'T', ' ', 0x3042, 0}, false), kLittle},
        {"one code unit", Units({'G'}, false), kNone},
        {"one code unit and an odd byte", {'G', 0, 'M'}, kNone},
        {"empty", {}, kNone},
        {"UTF-8", {'G', 'M', 'D', '\r', '\n'}, kNone},
        {"a lone zero byte at the end of the start", {'G', 'M', 'D', 0, 'x'}, kNone},
        {"a lone zero byte second", {'G', 0, 'M', 'D', '\r', '\n'}, kNone},
        {"a lone zero byte first", {0, 'G', 'M', 'D', '\r', '\n'}, kNone},
        {"zero bytes up to the third unit", {'G', 0, 'M', 0, 'D', 'x', '\r', 0}, kNone},
        {"a zero code unit", Units({'G', 0, 'M'}, false), kNone},
        {"zero bytes on both sides", {'G', 0, 0, 'M', 'D', 0}, kNone},
        {"a character beyond Latin-1", Units({'G', 0x0100}, false), kNone},
        {"UTF-16 with its mark", Units({0xFEFF, 'G', 'M'}, false), kNone},
        {"UTF-16 big-endian with its mark", Units({0xFEFF, 'G', 'M'}, true), kNone},
        {"UTF-8 with its mark", {0xEF, 0xBB, 0xBF, 'G', 'M', 'D'}, kNone},
    };
    for (const auto& c : cases) EXPECT_EQ(UnmarkedUtf16Encoding(c.bytes), c.encoding) << c.what;
}

}  // namespace
