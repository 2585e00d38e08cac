// GMD message tables: tables built here byte by byte, their text, and the table rebuilt from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "arc_tool/converters/gmd/gmd_converter.h"
#include "arc_tool/converters/gmd/gmd_format.h"
#include "arc_tool/converters/gmd/gmd_reader.h"
#include "arc_tool/converters/gmd/gmd_text_parser.h"
#include "arc_tool/tests/tool_test_support.h"

namespace {

// Marks a slot that shows no text; BuildShortTable writes it through as the slot's offset instead
// of looking it up in the pool.
constexpr std::uint32_t kNoText = 0xFFFFFFFF;

// Bytes of a table, each u32 in the chosen byte order.
class TableBytes {
  public:
    // big picks the byte order for U32 alone; Raw and Str copy their bytes as they stand, so a
    // caller must reverse the magic itself.
    explicit TableBytes(bool big) : big_(big) {}
    TableBytes& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Most significant byte first when big, least first otherwise: 0x01020304 gives 01 02
            // 03 04 big-endian and 04 03 02 01 little-endian.
            const int shift = big_ ? 24 - 8 * i : 8 * i;
            bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
        }
        return *this;
    }
    TableBytes& Raw(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    // A name or text in the table is followed by one zero byte, so "alpha" takes 6 bytes.
    TableBytes& Str(const std::string& text) { return Raw(text).Raw(std::string(1, '\0')); }
    // Returns a copy, so the builder can go on appending after it.
    std::vector<std::uint8_t> Bytes() const { return bytes_; }

  private:
    // Fixed at construction; every U32 call uses it.
    bool big_;
    std::vector<std::uint8_t> bytes_;
};

// A value line and a name line of the text form come from one of these: number keys both lines,
// value is the u32 written after it.
struct Variable {
    std::uint32_t number;
    std::uint32_t value;
    std::string name;
};

// Defaults match what a rebuilt table writes, so a Table left at them round-trips byte for byte.
struct Table {
    std::uint32_t version = kGmdVersion10302;
    std::uint32_t language = 1;
    std::vector<Variable> variables;
    std::vector<std::string> texts;
    // Header words that the reader passes over and the rebuild writes as 0 / 7 and "TextWeb".
    std::uint32_t word12 = 0, word16 = 0;
    // Written at offset 36, followed by an 8-byte name field, which together close the 48-byte
    // header.
    std::uint32_t nameLength = 7;
    std::string name = "TextWeb";
};

// Lays out header, all number/value pairs, all names, then all texts; the two size words are byte
// sums including terminators. For kWorkedExample, names = 6 + 5 = 11 and texts = 6 + 6 = 12.
std::vector<std::uint8_t> BuildTable(const Table& t, bool big) {
    std::size_t names = 0, texts = 0;
    for (const Variable& v : t.variables) names += v.name.size() + 1;
    for (const std::string& text : t.texts) texts += text.size() + 1;
    TableBytes b(big);
    // The big-endian magic is the little-endian one byte-reversed, as if it were one more u32.
    b.Raw(big ? std::string("\0DMG", 4) : std::string("GMD\0", 4));
    b.U32(t.version).U32(t.language).U32(t.word12).U32(t.word16);
    b.U32(static_cast<std::uint32_t>(t.variables.size())).U32(static_cast<std::uint32_t>(t.texts.size()));
    b.U32(static_cast<std::uint32_t>(names)).U32(static_cast<std::uint32_t>(texts)).U32(t.nameLength);
    std::string name_field = t.name;
    // Pads with zero bytes to 8, or cuts a longer name to 8, so the header keeps its size whatever
    // name is given.
    name_field.resize(8, '\0');
    b.Raw(name_field);
    for (const Variable& v : t.variables) b.U32(v.number).U32(v.value);
    for (const Variable& v : t.variables) b.Str(v.name);
    for (const std::string& text : t.texts) b.Str(text);
    return b.Bytes();
}

// A 0x10202 table: texts laid out one after another; offsets[i] names which text (by index into
// pool) slot i shows, or kNoText.
std::vector<std::uint8_t> BuildShortTable(const std::vector<std::string>& pool,
                                          const std::vector<std::uint32_t>& slots, bool big,
                                          std::uint32_t language = 1) {
    // Byte offset of each pool text from the start of the pool: for {"zero", "one", "three"} this
    // gives 0, 5 and 9.
    std::vector<std::uint32_t> starts;
    std::uint32_t at = 0;
    for (const std::string& text : pool) {
        starts.push_back(at);
        at += static_cast<std::uint32_t>(text.size() + 1);
    }
    TableBytes b(big);
    b.Raw(big ? std::string("\0DMG", 4) : std::string("GMD\0", 4));
    // The words at 12 and 16 get values that stand out, so an expected text that held them would
    // show it.
    b.U32(kGmdVersion10202).U32(language).U32(0x12345678).U32(0x9ABCDEF0);
    b.U32(static_cast<std::uint32_t>(slots.size()));
    // A slot names a pool index, not an offset; the index is turned into the start found above, so
    // {0, 1, kNoText, 2} writes 0, 5, kNoText, 9.
    for (std::uint32_t slot : slots) b.U32(slot == kNoText ? kNoText : starts[slot]);
    // One word between the offset table and the pool; offsets count from the pool's first byte,
    // not from here.
    b.U32(0xDEADBEEF);
    for (const std::string& text : pool) b.Str(text);
    return b.Bytes();
}

// The damage string is streamed into the failure so a refused table shows why; the text is
// returned whatever the status.
std::string ToText(const std::vector<std::uint8_t>& table, bool big, bool simple = false) {
    const GmdTextResult result = GmdTableToText(table, big, simple);
    EXPECT_EQ(result.status, GmdTextStatus::kWritten) << result.damage;
    return result.text;
}

// Parses the whole text at once, as ParseGmdText does, rather than in pieces.
GmdParseResult Parse(const std::string& text, bool big) {
    return ParseGmdText(text, big);
}

// The rebuilt table's bytes.
std::vector<std::uint8_t> Joined(const GmdParseResult& result) {
    // Concatenates header, variables and texts in the order Parts() gives them, which is file
    // order, so the result compares directly with BuildTable.
    std::vector<std::uint8_t> table;
    for (const std::span<const std::uint8_t> part : result.Parts())
        table.insert(table.end(), part.begin(), part.end());
    return table;
}

// Two variables whose numbers grow (3, 5), one of them holding the largest u32, and two texts.
const Table kWorkedExample{
    kGmdVersion10302, 1, {{3, 100, "alpha"}, {5, 4294967295u, "beta"}}, {"Hello", "World"}};

// Value lines come first, then name lines with the same numbers in the same order; empty lines
// part header, variables and texts, and no line end follows the last text.
const std::string kWorkedExampleText =
    "GMD\r\nLANGUAGE=English\r\nVERSION=66306\r\n"
    "\r\nVAR0003=100\r\nVAR0005=4294967295\r\nVAR0003=alpha\r\nVAR0005=beta\r\n"
    "\r\nTEXT0000=Hello\r\nTEXT0001=World";

// The same text comes from both byte orders, so nothing byte-order specific reaches the text.
TEST(GmdText, WorkedExampleInBothByteOrders) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        EXPECT_EQ(ToText(BuildTable(kWorkedExample, big), big), kWorkedExampleText);
    }
}

// The simple form drops the GMD, LANGUAGE and VERSION lines and the text numbers, and parts texts
// with an empty line; with no variables it starts straight at the first text.
TEST(GmdText, SimpleFormHasNoHeaderLinesAndNoNumbers) {
    EXPECT_EQ(ToText(BuildTable(kWorkedExample, false), false, true),
              "\r\nVAR0003=100\r\nVAR0005=4294967295\r\nVAR0003=alpha\r\nVAR0005=beta\r\n"
              "TEXT=Hello\r\n\r\nTEXT=World");
    Table plain = kWorkedExample;
    plain.variables.clear();
    EXPECT_EQ(ToText(BuildTable(plain, false), false, true), "TEXT=Hello\r\n\r\nTEXT=World");
}

// The magic read in the other byte order is "\0DMG" or "GMD\0" reversed, which is no GMD.
TEST(GmdText, TableReadInTheWrongByteOrderIsNoGmd) {
    EXPECT_EQ(GmdTableToText(BuildTable(kWorkedExample, true), false, false).status, GmdTextStatus::kNotGmd);
    EXPECT_EQ(GmdTableToText(BuildTable(kWorkedExample, false), true, false).status, GmdTextStatus::kNotGmd);
}

// Language 4 reads as German. The missing slot 2 leaves a gap in the numbers, since a text keeps
// its slot's index, while the simple form just leaves it out.
TEST(GmdText, ShortVersionSkipsMissingTextsAndKeepsNumbers) {
    const std::vector<std::string> pool{"zero", "one", "three"};
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const auto table = BuildShortTable(pool, {0, 1, kNoText, 2}, big, 4);
        EXPECT_EQ(ToText(table, big),
                  "GMD\r\nLANGUAGE=German\r\nVERSION=66050\r\n"
                  "\r\nTEXT0000=zero\r\nTEXT0001=one\r\nTEXT0003=three");
        EXPECT_EQ(ToText(table, big, true), "TEXT=zero\r\n\r\nTEXT=one\r\n\r\nTEXT=three");
    }
    // The separator goes before every text but the first slot's, even when that slot is empty.
    EXPECT_EQ(ToText(BuildShortTable(pool, {kNoText, 1}, false), false, true), "\r\n\r\nTEXT=one");
    // Two slots may show the same text.
    EXPECT_EQ(ToText(BuildShortTable(pool, {1, 1}, false), false, true), "TEXT=one\r\n\r\nTEXT=one");
}

// Four digits at the least, more as the number needs, ending in "=".
TEST(GmdText, TableIndexHasAtLeastFourDigits) {
    const std::vector<std::pair<std::uint32_t, std::string>> cases{
        {0, "0000="},   {7, "0007="},    {10, "0010="},   {99, "0099="},     {100, "0100="},
        {999, "0999="}, {1000, "1000="}, {9999, "9999="}, {10000, "10000="}, {4294967295u, "4294967295="}};
    // Flush is needed before comparing: the stream holds up to 64 KiB before it drains, so out
    // would still be empty.
    for (const auto& [number, expected] : cases) {
        std::string out;
        GmdTextStream stream([&out](std::string_view piece) { out += piece; });
        PrintGmdIndex(number, stream);
        stream.Flush();
        EXPECT_EQ(out, expected) << number;
    }
}

// Language 6 lies past the six known languages (0 to 5). The text is kept up to the point of
// refusal, ending in "LANGUAGE=".
TEST(GmdText, RefusedTables) {
    Table bad_language = kWorkedExample;
    bad_language.language = 6;
    const GmdTextResult language = GmdTableToText(BuildTable(bad_language, false), false, false);
    EXPECT_EQ(language.status, GmdTextStatus::kBadLanguage);
    EXPECT_EQ(language.text, "GMD\r\nLANGUAGE=");
    // The simple form has no language line, so the language is not looked at.
    EXPECT_EQ(ToText(BuildTable(bad_language, false), false, true).substr(0, 12), "\r\nVAR0003=10");

    // 0x10301 is neither written version; the status carries the version found so a message can
    // name it.
    Table other_version = kWorkedExample;
    other_version.version = 0x10301;
    const GmdTextResult version = GmdTableToText(BuildTable(other_version, true), true, false);
    EXPECT_EQ(version.status, GmdTextStatus::kUnsupportedVersion);
    EXPECT_EQ(version.version, 0x10301u);

    // Two bytes are too few for a magic, and "XFS\0" is a wrong one: both are no GMD rather than
    // damaged.
    EXPECT_EQ(GmdTableToText(Bytes("GM"), false, false).status, GmdTextStatus::kNotGmd);
    EXPECT_EQ(GmdTableToText(Bytes(std::string("XFS\0abcd", 8)), false, false).status,
              GmdTextStatus::kNotGmd);
}

// Counts and offsets that point outside the table: one message, no text.
TEST(GmdText, DamagedTablesAreRefusedWithTheirFault) {
    // Overwrites one u32 little-endian in a copy; at() throws on a position past the table, so a
    // wrong offset fails loudly. Only little-endian tables are patched.
    const auto with_u32 = [](std::vector<std::uint8_t> table, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            table.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
        return table;
    };
    // Offsets used below: 20 is the variable count and 24 the text count in a full table; in a
    // short table 20 is the slot count and 28 the second slot's offset.
    const auto full = BuildTable(kWorkedExample, false);
    const auto short_table = BuildShortTable({"a", "b"}, {0, 1}, false);
    std::vector<std::uint8_t> unended_name = full;
    unended_name.resize(48 + 16 + 6);  // ends after "alpha" and its zero byte: "beta" is missing
    std::vector<std::uint8_t> unended_text = full;
    // Removes the last text's zero byte, so "World" runs to the table's end.
    unended_text.pop_back();

    // Each case names the message the reader must give, word for word.
    const struct {
        const char* what;
        std::vector<std::uint8_t> table;
        const char* damage;
    } cases[] = {
        {"cut header", std::vector<std::uint8_t>(full.begin(), full.begin() + 30),
         "its header needs 48 bytes but it has 30"},
        {"no version", std::vector<std::uint8_t>(full.begin(), full.begin() + 6),
         "it ends inside its header"},
        {"huge variable count", with_u32(full, 20, 0x20000000), "its 536870912 variables run past its end"},
        {"name without end", unended_name, "the name of variable 1 has no end inside it"},
        {"text without end", unended_text, "text 1 has no end inside it"},
        {"text count too high", with_u32(full, 24, 3), "text 2 has no end inside it"},
        {"offset table past end", with_u32(short_table, 20, 0x40000000),
         "its offset table of 1073741824 texts runs past its end"},
        {"offset outside", with_u32(short_table, 28, 0x7FFFFFF0), "text 1 lies outside it"},
        {"offset to the last byte's end", with_u32(short_table, 28, 4), "text 1 lies outside it"},
    };
    // A damaged table gives no text at all, unlike a bad language, which keeps the text written so
    // far.
    for (const auto& c : cases) {
        const GmdTextResult result = GmdTableToText(c.table, false, false);
        EXPECT_EQ(result.status, GmdTextStatus::kDamaged) << c.what;
        EXPECT_EQ(result.damage, c.damage) << c.what;
        EXPECT_TRUE(result.text.empty()) << c.what;
    }
}

// Every prefix of both kinds of table, in both byte orders, must be refused as no GMD or as
// damaged; none may be written out or read past its end.
TEST(GmdText, EveryCutOfAGoodTableIsRefused) {
    for (const bool big : {false, true}) {
        for (const auto& table :
             {BuildTable(kWorkedExample, big), BuildShortTable({"x", "yz"}, {1, 0}, big)}) {
            for (std::size_t size = 0; size < table.size(); ++size) {
                const std::vector<std::uint8_t> cut(table.begin(),
                                                    table.begin() + static_cast<std::ptrdiff_t>(size));
                const GmdTextStatus status = GmdTableToText(cut, big, false).status;
                EXPECT_TRUE(status == GmdTextStatus::kNotGmd || status == GmdTextStatus::kDamaged) << size;
            }
        }
    }
}

// Checked with the simple form, whose text would repeat the one long text for every slot.
TEST(GmdText, SlotsThatRepeatOneLongTextAreBounded) {
    // 2000 slots showing one text of 100000 bytes would make a text of 200 MB from 108 kB.
    const std::vector<std::uint32_t> slots(2000, 0);
    const auto table = BuildShortTable({std::string(100000, 'x')}, slots, false);
    const GmdTextResult result = GmdTableToText(table, false, true);
    EXPECT_EQ(result.status, GmdTextStatus::kDamaged);
    EXPECT_NE(result.damage.find("its texts would make a text of more than"), std::string::npos);
}

// Table -> text -> table gives the same bytes, apart from the words at 12 and 16 (written 0) and
// the name field at 36-47 (written 7 and "TextWeb").
TEST(GmdRoundTrip, SameBytesForBothWrittenVersionsAndByteOrders) {
    // 10001 texts carry the numbers up to 10000, past four digits.
    std::vector<std::string> many_texts;
    for (int i = 0; i <= 10000; ++i) many_texts.push_back("text " + std::to_string(i));
    // Cases cover both written versions, empty lists, variable numbers that fall or repeat, and
    // texts and names holding line breaks of every kind.
    const struct {
        const char* what;
        Table table;
    } cases[] = {
        {"worked example", kWorkedExample},
        {"no variables", {kGmdVersion10201, 0, {}, {"a", "", "c"}}},
        {"single variable", {kGmdVersion10201, 5, {{42, 7, "only"}}, {"t"}}},
        {"variables, no texts", {kGmdVersion10302, 2, {{1, 1, "a"}, {2, 2, "b"}}, {}}},
        {"empty table", {kGmdVersion10201, 3, {}, {}}},
        {"line breaks",
         {kGmdVersion10302,
          1,
          {},
          {"line one\r\nline two", "\r\n\r\nafter two breaks", "ends in a break\r\n", "=x", "last"}}},
        {"lone LF and lone CR",
         {kGmdVersion10302,
          1,
          {},
          {"a\nb", "a\rb", "\n", "\r", "ends in LF\n", "ends in CR\r", "\r\r\n\n\r",
           "\n\nTEXT=x\r\nTEXT123=y"}}},
        {"last text ends in CR LF", {kGmdVersion10302, 1, {}, {"a", "b\r\n"}}},
        {"last text ends in LF", {kGmdVersion10201, 1, {}, {"b\n"}}},
        {"last text is a line break", {kGmdVersion10201, 1, {{1, 1, "v"}}, {"\r\n"}}},
        {"variable numbers that fall", {kGmdVersion10302, 1, {{5, 50, "five"}, {3, 30, "three"}}, {"t"}}},
        {"variable numbers that repeat",
         {kGmdVersion10302, 1, {{3, 1, "a"}, {3, 2, "b"}, {1, 3, "c"}, {3, 4, "d"}}, {"t"}}},
        {"variable numbers that fall, no texts", {kGmdVersion10201, 1, {{2, 0, "x"}, {1, 0, "y"}}, {}}},
        {"names with a lone CR", {kGmdVersion10201, 1, {{1, 1, "a\rb"}, {2, 2, "ends in CR\r"}}, {"t"}}},
        {"long text and name",
         {kGmdVersion10302, 1, {{9, 9, std::string(9000, 'n')}}, {std::string(20000, 't'), "short"}}},
        {"bytes beyond ascii", {kGmdVersion10201, 0, {}, {"\xE3\x81\x82\xE3\x81\x84", "\x7F\xFF"}}},
        {"10001 texts", {kGmdVersion10302, 1, {}, many_texts}},
    };
    // The original carries odd header words and a short name, while the expected table keeps the
    // defaults, which the rebuild writes in their place.
    for (const auto& c : cases) {
        for (const bool big : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (big ? ", big-endian" : ", little-endian"));
            Table original = c.table;
            original.word12 = 0x11111111;
            original.word16 = 0x22222222;
            original.nameLength = 3;
            original.name = "Oth";
            Table expected = c.table;
            const GmdTextResult text = GmdTableToText(BuildTable(original, big), big, false);
            ASSERT_EQ(text.status, GmdTextStatus::kWritten);
            // These tables hold nothing the text form cannot carry, so no warning is expected.
            EXPECT_TRUE(text.warnings.empty());
            const GmdParseResult rebuilt = Parse(text.text, big);
            ASSERT_EQ(rebuilt.status, GmdParseStatus::kBuilt);
            EXPECT_EQ(Joined(rebuilt), BuildTable(expected, big));
        }
    }
}

// Texts written for ordinary tables stay as they were; a last text that ends in a line break gets
// one more line end, which the reader takes as the text's own.
TEST(GmdText, LastTextEndingInALineBreakEndsTheFileWithOneMore) {
    // A last text ending in CR LF or LF gets one more CR LF; one ending in a lone CR gets none,
    // and a text that is not last is written as it stands.
    const struct {
        std::vector<std::string> texts;
        const char* end;
    } cases[] = {
        {{"a\r\n", "b"}, "\r\nTEXT0000=a\r\n\r\nTEXT0001=b"},
        {{"a", "b\r\n"}, "\r\nTEXT0000=a\r\nTEXT0001=b\r\n\r\n"},
        {{"b\n"}, "\r\nTEXT0000=b\n\r\n"},
        {{"b\r"}, "\r\nTEXT0000=b\r"},
    };
    for (const auto& c : cases) {
        // Version 0x10201 reads as 66049 in the header line.
        const std::string text = ToText(BuildTable({kGmdVersion10201, 1, {}, c.texts}, false), false);
        EXPECT_EQ(text, "GMD\r\nLANGUAGE=English\r\nVERSION=66049\r\n" + std::string(c.end));
    }
    // The simple form is not read back and stays as it was.
    EXPECT_EQ(ToText(BuildTable({kGmdVersion10201, 1, {}, {"a\r\n"}}, false), false, true), "TEXT=a\r\n");
}

// What the text form cannot carry is named, for the full form of the versions that are rebuilt.
TEST(GmdText, NamesAndTextsTheTextCannotCarryAreWarnedOf) {
    // Name 3 holds CR LF and name 5 a lone LF; name 4 ends in a lone CR and is not warned of. Text
    // 1 holds "TEXT0001=y" and text 2 "TEXT10000=" as lines of their own; text 0 holds only lines
    // that are no numbered text line, and text 3 starts with one but that is not a line of its
    // own.
    const Table table{
        kGmdVersion10302,
        1,
        {{3, 1, "one\r\nline"}, {4, 1, "fine\r"}, {5, 1, "lf\n"}},
        {"fine\r\nTEXT=x\r\nTEXT001=y\nTEXT0000", "x\r\nTEXT0001=y", "z\nTEXT10000=", "TEXT0001=a"}};
    const GmdTextResult result = GmdTableToText(BuildTable(table, false), false, false);
    ASSERT_EQ(result.status, GmdTextStatus::kWritten);
    using Kind = GmdTextWarning::Kind;
    // Warnings name a variable by its number (3 and 5, not positions 0 and 2) and a text by its
    // index; names come before texts.
    const std::vector<std::pair<Kind, std::uint32_t>> expected{{Kind::kNameWithLineBreak, 3},
                                                               {Kind::kNameWithLineBreak, 5},
                                                               {Kind::kTextWithTextLine, 1},
                                                               {Kind::kTextWithTextLine, 2}};
    std::vector<std::pair<Kind, std::uint32_t>> warnings;
    for (const GmdTextWarning& warning : result.warnings) warnings.emplace_back(warning.kind, warning.number);
    EXPECT_EQ(warnings, expected);
    EXPECT_TRUE(GmdTableToText(BuildTable(table, false), false, true).warnings.empty()) << "simple form";
    EXPECT_TRUE(GmdTableToText(BuildShortTable({"x\nTEXT0001=y"}, {0}, false), false, false).warnings.empty())
        << "0x10202 tables are not rebuilt";
}

// The 10001st text is written as TEXT10000, five digits, and must start a new text rather than
// continue TEXT9999.
TEST(GmdRoundTrip, TextTenThousandIsANewTextNotAContinuation) {
    std::vector<std::string> texts(10001, "x");
    texts.back() = "the last one";
    const std::string text = ToText(BuildTable({kGmdVersion10201, 1, {}, texts}, false), false);
    EXPECT_NE(text.find("\r\nTEXT9999=x\r\nTEXT10000=the last one"), std::string::npos);
}

TEST(GmdParse, ContinuationsAndVariableLists) {
    // Each text is parsed whole and compared with the table expected of it.
    const struct {
        const char* what;
        std::string text;
        Table expected;
    } cases[] = {
        {"empty line after the last text adds CR LF",
         "GMD\r\nLANGUAGE=English\r\nVERSION=66049\r\n\r\nTEXT0000=a\r\nTEXT0001=b\r\n\r\n",
         {kGmdVersion10201, 1, {}, {"a", "b\r\n"}}},
        {"final line break alone adds nothing",
         "GMD\r\nLANGUAGE=English\r\nVERSION=66049\r\nTEXT0000=a\r\n",
         {kGmdVersion10201, 1, {}, {"a"}}},
        {"lines with LF only keep them inside texts",
         "VERSION=66049\nLANGUAGE=French\nTEXT0000=a\nb\nTEXT0001=c",
         {kGmdVersion10201, 2, {}, {"a\nb", "c"}}},
        {"a lone CR stays in a text and a name",
         "VERSION=66049\r\nLANGUAGE=French\r\nVAR0001=7\r\nVAR0001=n\ram\re\r\r\nTEXT0000=a\rb\r\r\nc\r",
         {kGmdVersion10201, 2, {{1, 7, "n\ram\re\r"}}, {"a\rb\r\r\nc\r"}}},
        {"unnumbered and short-numbered TEXT lines continue",
         "VERSION=66306\r\nLANGUAGE=Italian\r\nTEXT0000=a\r\nTEXT=b\r\nTEXT123=c\r\nVERSION=1",
         {kGmdVersion10302, 5, {}, {"a\r\nTEXT=b\r\nTEXT123=c\r\nVERSION=1"}}},
        {"the GMD line, empty lines and count lines before the texts are passed over",
         "GMD\r\n\r\n \t\r\nVERSION=66306\r\nLANGUAGE=spanish\r\nNUMLINES=99\r\nTEXT0000=only",
         {kGmdVersion10302, 3, {}, {"only"}}},
        {"single variable: its second line opens the name list",
         "VERSION=66306\r\nLANGUAGE=JAPANESE\r\nVAR0003=12\r\nVAR0003=name\r\nTEXT0000=t",
         {kGmdVersion10302, 0, {{3, 12, "name"}}, {"t"}}},
        {"the name list repeats numbers that do not grow",
         "VERSION=66306\r\nLANGUAGE=German\r\nVAR0005=10\r\nVAR0002=20\r\nVAR0005=n1\r\nVAR0002=n2",
         {kGmdVersion10302, 4, {{5, 10, "n1"}, {2, 20, "n2"}}, {}}},
        {"value read as %u",
         "VERSION=66306\r\nLANGUAGE=German\r\nVAR0001= -1\r\nVAR0001=n",
         {kGmdVersion10302, 4, {{1, 4294967295u, "n"}}, {}}},
        {"blanks and tabs around a variable's key and its number count for nothing; a name is all after "
         "the \"=\"",
         "VERSION=66306\r\nLANGUAGE=English\r\n  VAR0003 =100\r\n\tVAR0005\t= 7 \r\nVAR0003= alpha\r\n"
         " \tVAR0005 =beta \r\nTEXT0000=t",
         {kGmdVersion10302, 1, {{3, 100, " alpha"}, {5, 7, "beta "}}, {"t"}}},
        {"a variable line inside a text is text",
         "VERSION=66306\r\nLANGUAGE=English\r\nTEXT0000=t\r\n  VAR0003 =100\r\nVAR0003=n",
         {kGmdVersion10302, 1, {}, {"t\r\n  VAR0003 =100\r\nVAR0003=n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GmdParseResult result = Parse(c.text, false);
        ASSERT_EQ(result.status, GmdParseStatus::kBuilt);
        EXPECT_EQ(Joined(result), BuildTable(c.expected, false));
    }
}

// Each variable has a value line and a name line of its number, the names in the order of the
// values; a table built from lines that do not pair up would hold more values than names, or names
// under other numbers. Every value is a u32 as "%u" writes it. The line that breaks this is named,
// and no table is built; so is a line with a zero byte, where its text or name would end.
TEST(GmdParse, LinesThatDoNotMakeATableAreRefused) {
    // Even count but halves 3, 5 and 3, 6 differ, so the values end at 5 and the name 6 stands
    // where 5 should.
    const std::string head = "GMD\r\nLANGUAGE=English\r\nVERSION=66306\r\n\r\n";
    const struct {
        std::string text;
        std::string line;
        std::uint64_t number;
        std::string refusal;
    } cases[] = {
        {head + "VAR0003=100\r\nVAR0005=7\r\nVAR0003=alpha\r\nTEXT0000=a", "VAR0005=7", 6,
         "this variable has no name line, so the table would take the name of the next variable or text for "
         "it"},
        {head + "VAR0003=100\r\nVAR0005=7\r\nVAR0003=alpha\r\nVAR0006=beta\r\nTEXT0000=a", "VAR0006=beta", 8,
         "the name lines must repeat the numbers of the value lines in their order, and the value line at "
         "its "
         "place is VAR0005"},
        {head + "VAR0003=100\r\nVAR0005=7\r\nVAR0003=alpha\r\nVAR0005=beta\r\nVAR0007=gamma", "VAR0007=gamma",
         9, "no value line has this name's place, so the name would be lost"},
        {head + "VAR0003=100\r\nVAR0005=7\r\nVAR0005=beta\r\nVAR0003=alpha", "VAR0005=beta", 7,
         "the name lines must repeat the numbers of the value lines in their order, and the value line at "
         "its "
         "place is VAR0003"},
        {head + "VAR0003=4294967296\r\nVAR0003=alpha", "VAR0003=4294967296", 5,
         "its value is more than its field holds (-2147483648 to 4294967295)"},
        {head + "VAR0003=seven\r\nVAR0003=alpha", "VAR0003=seven", 5, "its value is no number"},
        {head + "TEXT0000=cut " + std::string("\0here", 5) + "\r\nTEXT0001=b", "TEXT0000=cut ?here", 5,
         "it holds a zero byte, which would end its text or name there, so all after it would be lost"},
    };
    // The quoted line shows a zero byte as "?", and the refusal gives the reason, word for word.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const GmdParseResult result = Parse(c.text, false);
        EXPECT_EQ(result.status, GmdParseStatus::kRefusedLine);
        EXPECT_EQ(result.unreadLine, c.line);
        EXPECT_EQ(result.unreadLineNumber, c.number);
        EXPECT_EQ(result.refusal, c.refusal);
    }
}

// The read-back before a rebuilt table replaces the old one: the reader's own walk of the table.
TEST(GmdReadBack, FindsWhatTheReaderWouldRefuseOrWriteOtherwise) {
    // The worked example reads back with no fault.
    const std::vector<std::uint8_t> good = BuildTable(kWorkedExample, false);
    EXPECT_FALSE(GmdReadBackFault(good, false));
    // Two variables counted, one name: the texts run one short.
    std::vector<std::uint8_t> one_name =
        BuildTable({kGmdVersion10302, 1, {{3, 1, "alpha"}}, {"Hello", "World"}}, false);
    // Patching the count's low byte to 2 and inserting pair (5, 7) after the first pair makes the
    // reader take "alpha" and "Hello" as the two names and "World" as text 0, so text 1 is
    // missing.
    one_name[20] = 2;
    one_name.insert(one_name.begin() + 56, {5, 0, 0, 0, 7, 0, 0, 0});
    EXPECT_EQ(GmdReadBackFault(one_name, false), std::optional<std::string>("text 1 has no end inside it"));
    EXPECT_EQ(
        GmdReadBackFault(BuildTable({kGmdVersion10302, 1, {{9, 1, "two\nlines"}}, {"t"}}, false), false),
        std::optional<std::string>("the name of VAR0009 holds a line break"));
}

// A line before the texts that no part of the table is made of would be lost: the first one is
// named, and no table is built.
TEST(GmdParse, LinesThatWouldBeLostAreNamed) {
    // The first three texts have no LANGUAGE line, yet the unread line is what is reported.
    const struct {
        std::string text;
        std::string line;
        std::uint64_t number;
    } cases[] = {
        {"GMD\r\nfree words\r\nVERSION=66306\r\nTEXT0000=a", "free words", 2},
        {"GMD\r\nVERSION=66306\r\nVAR0001 5\r\nVOLUME=3\r\nTEXT0000=a", "VAR0001 5", 3},
        {"GMD\r\nVERSION=66306\r\nVOLUME=\t3\r\nTEXT0000=a\r\nfree words", "VOLUME=?3", 3},
        // A line meant for a variable that is none is named, not the lines it leaves unpaired.
        {"GMD\r\nLANGUAGE=English\r\nVERSION=66306\r\n\r\nVAR0003=100\r\nVAR0005=7\r\nVAR0003=alpha\r\n"
         "VAR0005x=beta\r\nTEXT0000=a",
         "VAR0005x=beta", 8},
        {"GMD\r\nLANGUAGE=English\r\nVERSION=66306\r\n\r\nVAR0003=100\r\nVAR0005=7\r\nVAR0003=alpha\r\n"
         " VAR0005 beta\r\nTEXT0000=a",
         " VAR0005 beta", 8},
        {"GMD\r\nLANGUAGE=English\r\nVERSION=66306\r\n\r\nVAR0003=100\r\nVAR 0005=7\r\nVAR0003=alpha\r\n"
         "VAR0005=beta\r\nTEXT0000=a",
         "VAR 0005=7", 6},
    };
    // Each case expects kUnreadLine with the first such line and its number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const GmdParseResult result = Parse(c.text, false);
        EXPECT_EQ(result.status, GmdParseStatus::kUnreadLine);
        EXPECT_EQ(result.unreadLine, c.line);
        EXPECT_EQ(result.unreadLineNumber, c.number);
    }
}

// The text fed in pieces of any size, lines split anywhere, gives the same table.
TEST(GmdParse, TextFedInPiecesGivesTheSameTable) {
    // Its first line ends in CR LF, so the lone LF and lone CRs later stay inside the text and the
    // name.
    const std::string text =
        "GMD\r\nLANGUAGE=German\r\nVERSION=66306\r\n\r\nVAR0002=5\r\nVAR0001=6\r\nVAR0002=x\ry\r\nVAR0001="
        "z\r\n"
        "\r\nTEXT0000=a\nb\rc\r\nd\r\nTEXT0001=\r\nTEXT0002=with \r\nnext\r\nTEXT0003=last\r\n\r\n";
    // Big-endian, so header and variables are byte-reversed too.
    const GmdParseResult whole = Parse(text, true);
    ASSERT_EQ(whole.status, GmdParseStatus::kBuilt);
    EXPECT_EQ(Joined(whole), BuildTable({kGmdVersion10302,
                                         4,
                                         {{2, 5, "x\ry"}, {1, 6, "z"}},
                                         {"a\nb\rc\r\nd", "", "with \r\nnext", "last\r\n"}},
                                        true));
    // Piece sizes 1 to 9 split CR LF pairs and keys at many points.
    for (std::size_t piece = 1; piece <= 9; ++piece) {
        std::vector<std::uint8_t> texts;
        GmdTextStream stream(
            [&texts](std::string_view part) { texts.insert(texts.end(), part.begin(), part.end()); });
        GmdTextParser parser(true, stream);
        for (std::size_t at = 0; at < text.size(); at += piece)
            parser.Feed(std::string_view(text).substr(at, piece));
        // Finish leaves texts empty, as they went to the stream; the stream is flushed after
        // Finish, which may put the last text, and its bytes fill the gap.
        GmdParseResult pieces = parser.Finish();
        stream.Flush();
        pieces.texts = texts;
        EXPECT_EQ(Joined(pieces), Joined(whole)) << piece;
    }
}

// Shows the search order: "GermanFrench" gives French and "italianSPANISH" Spanish, as those come
// first in it.
TEST(GmdParse, LanguageWords) {
    // The value is searched for each language's name, capitalised, in capitals or in small
    // letters, in the order English, Japanese, Spanish, Italian, French, German.
    const std::vector<std::pair<std::string, std::uint32_t>> cases{{"English", 1},
                                                                   {"ENGLISH", 1},
                                                                   {"japanese", 0},
                                                                   {"Spanish", 3},
                                                                   {"ITALIAN", 5},
                                                                   {"french", 2},
                                                                   {"German", 4},
                                                                   {" German\t", 4},
                                                                   {"EnglishX", 1},
                                                                   {"Swiss German", 4},
                                                                   {"ENGLISH and French", 1},
                                                                   {"GermanFrench", 2},
                                                                   {"Japanese English", 1},
                                                                   {"italianSPANISH", 3}};
    for (const auto& [word, language] : cases) {
        const GmdParseResult result = Parse("VERSION=66049\r\nLANGUAGE=" + word, false);
        ASSERT_EQ(result.status, GmdParseStatus::kBuilt) << word;
        // The language word is little-endian here, so its value sits in its lowest byte at offset
        // 8.
        EXPECT_EQ(result.header[8], language) << word;
        EXPECT_FALSE(result.languageDefaulted) << word;
    }
    // A value that holds none of them gives English, and says so.
    for (const char* word : {"Klingon", "", "jApanese", "Deutsch"}) {
        const GmdParseResult result = Parse(std::string("VERSION=66049\r\nLANGUAGE=") + word, false);
        ASSERT_EQ(result.status, GmdParseStatus::kBuilt) << word;
        EXPECT_EQ(result.header[8], 1) << word;
        EXPECT_TRUE(result.languageDefaulted) << word;
    }
    // A missing LANGUAGE line refuses the text, unlike one whose value matches nothing.
    EXPECT_EQ(Parse("VERSION=66049\r\nTEXT0000=a", false).status, GmdParseStatus::kNoLanguage);
}

// 66050 is version 0x10202, which is read but not rebuilt.
TEST(GmdParse, TextsThatCannotBecomeATable) {
    EXPECT_EQ(Parse("GMD\r\nLANGUAGE=English\r\nVERSION=66050\r\nTEXT0000=a", false).status,
              GmdParseStatus::kUnsupportedVersion);
    EXPECT_EQ(Parse("GMD\r\nLANGUAGE=English\r\nVERSION=abc\r\nTEXT0000=a", false).status,
              GmdParseStatus::kRefusedLine);
    // The simple form: every later "TEXT=" would run into the first text of a version 0 table.
    const std::string simple = ToText(BuildTable(kWorkedExample, false), false, true);
    // The simple form and an empty text both lack a VERSION line.
    EXPECT_EQ(Parse(simple, false).status, GmdParseStatus::kNoVersion);
    EXPECT_EQ(Parse("", false).status, GmdParseStatus::kNoVersion);
}

// Unlike a variable key, a TEXT key may have no blank before it, needs at least four digits and
// "=", and the rest of the line may hold anything.
TEST(GmdParse, NumberedTextLines) {
    const std::vector<std::pair<std::string, bool>> cases{{"TEXT0000=a", true},
                                                          {"TEXT10000=", true},
                                                          {"TEXT0001=\r\n", true},
                                                          {"TEXT000=a", false},
                                                          {"TEXT=a", false},
                                                          {"TEXT00a0=b", false},
                                                          {"TEXT0000", false},
                                                          {" TEXT0000=a", false},
                                                          {"text0000=a", false},
                                                          {"VAR0000=a", false},
                                                          {"", false}};
    for (const auto& [line, numbered] : cases) EXPECT_EQ(IsNumberedTextLine(line), numbered) << line;
}

// The file layer: side files, the rebuild's replacement and its messages.
class GmdFiles : public ToolTest {};

// The ps3 platform is used here for big-endian tables.
TEST_F(GmdFiles, TextIsWrittenBesideTheEntryAndRebuiltIntoTheTable) {
    ToolSettings tool;
    tool.platform = kPlatformPs3;
    // The worked example keeps the default header words, so the rebuilt table can match it byte
    // for byte.
    const auto table = BuildTable(kWorkedExample, true);
    testing::internal::CaptureStdout();
    // Backslash paths become the side file out/msg/sub/m.txt, as the later read of it shows.
    EXPECT_TRUE(ConvertGmdToText("msg\\sub\\m", "out", table, tool));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrote out\\msg\\sub\\m.txt\n");
    EXPECT_EQ(ReadText("out/msg/sub/m.txt"), kWorkedExampleText);

    // The rebuild replaces whatever bytes the table file held.
    WriteBytes("out/msg/sub/m.gmd", {1, 2, 3});
    testing::internal::CaptureStdout();
    // The first path is the text's without ".txt"; the second is the table to replace.
    EXPECT_TRUE(ConvertTextToGmd("out\\msg\\sub\\m", "out\\msg\\sub\\m.gmd", tool));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Recreated out\\msg\\sub\\m.gmd from text file.\n");
    EXPECT_EQ(ReadBytes("out/msg/sub/m.gmd"), table);
}

TEST_F(GmdFiles, RefusedConversionsLeaveTheFilesAsTheyWere) {
    // pc tables are little-endian.
    ToolSettings tool;
    tool.platform = kPlatformPc;
    const std::vector<std::uint8_t> old_table{9, 9, 9};
    WriteBytes("t.gmd", old_table);

    testing::internal::CaptureStdout();
    // With no text file the rebuild fails and prints nothing.
    EXPECT_FALSE(ConvertTextToGmd("t", "t.gmd", tool));  // no t.txt
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    WriteBytes("t.txt", Bytes("TEXT=a\r\n\r\nTEXT=b"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ConvertTextToGmd("t", "t.gmd", tool));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: t.txt has no VERSION line (a text written with -simplegmd can't be turned back into a "
              "GMD). Skipped conversion.\n");

    // The defaulted language prints its own line first, then the version refusal, and the old
    // table stays.
    WriteBytes("t.txt", Bytes("GMD\r\nLANGUAGE=Elvish\r\nVERSION=66050\r\nTEXT0000=a"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ConvertTextToGmd("t", "t.gmd", tool));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: Could not determine language from t.txt. Defaulting to English.\n"
              "Skipped conversion of t.txt because it's an unsupported version of GMD.\n");
    EXPECT_EQ(ReadBytes("t.gmd"), old_table);

    // A damaged table: one message naming it, and no text.
    auto damaged = BuildTable(kWorkedExample, false);
    // The damaged table leaves no side file and one error line.
    damaged.pop_back();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ConvertGmdToText("d", "", damaged, tool));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: GMD d is damaged: text 1 has no end inside it. Skipping text conversion.\n");
    EXPECT_FALSE(std::filesystem::exists("d.txt"));

    testing::internal::CaptureStdout();
    // Three bytes are too few even for a magic, which gives the no-GMD message rather than damage.
    EXPECT_FALSE(ConvertGmdToText("n", "", Bytes("GMD"), tool));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "n is not a valid GMD file. Skipping text conversion.\n");
}

TEST_F(GmdFiles, BadLanguageLeavesThePartialText) {
    ToolSettings tool;
    tool.platform = kPlatform3ds;  // big-endian tables on 3ds too
    Table table = kWorkedExample;
    // Language 9 is past the six languages; the side file keeps what was written before the
    // refusal.
    table.language = 9;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ConvertGmdToText("l", "", BuildTable(table, true), tool));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Invalid language value found in GMD. Text file conversion for l failed.\n");
    EXPECT_EQ(ReadText("l.txt"), "GMD\r\nLANGUAGE=");
}

}  // namespace
