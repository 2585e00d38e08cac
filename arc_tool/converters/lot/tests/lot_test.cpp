// LOT placement lists: lists built byte by byte here go to text and back to the same bytes for
// every entry type; the text reader's rules; damaged lists and texts.
#include <gtest/gtest.h>

#include <functional>

#include "arc_tool/converters/itl/itl_converter.h"
#include "arc_tool/converters/lot/lot_converter.h"
#include "arc_tool/converters/lot/lot_text.h"
#include "arc_tool/converters/mod/mod_converter.h"
#include "arc_tool/converters/tests/converter_test_support.h"
#include "arc_tool/tests/tool_test_support.h"

namespace {

// Entry types and their number of type-specific bytes.
const std::vector<std::pair<std::int32_t, int>> kTypes = {
    {3, 0},  {21, 0}, {29, 0},  {37, 0},  {39, 0}, {40, 0}, {43, 0}, {44, 0}, {73, 0},  {4, 7},  {5, 6},
    {6, 6},  {8, 9},  {9, 9},   {56, 9},  {10, 2}, {11, 2}, {14, 4}, {20, 4}, {22, 4},  {24, 4}, {25, 4},
    {28, 4}, {65, 4}, {19, 11}, {23, 30}, {27, 1}, {34, 8}, {35, 5}, {45, 5}, {66, 29},
};

// An entry for EntryBytes: extra must be the count of type-specific bytes its type holds, or the
// bytes built are not those the listing reads. The defaults, type 3 with no extra bytes and seed
// 1, give the entry the offsets below are counted on.
struct TestEntry {
    std::int32_t number = 0;
    std::int32_t type = 3;
    int extra = 0;
    std::string string1 = "stage_a";
    std::string type_text = "em0100";
    std::uint8_t seed = 1;  // varies every other field
};

// One entry laid out field by field: number, type, extras, then the fixed fields and the texts.
std::vector<std::uint8_t> EntryBytes(const TestEntry& e) {
    LeBytes b;
    const std::uint8_t s = e.seed;
    b.Add32(static_cast<std::uint32_t>(e.number)).Add32(static_cast<std::uint32_t>(e.type));
    // Extra byte i is 0x70 + seed + 7 * i: with seed 2 the first two are 114 and 121; from 128 on
    // they are listed as negative.
    for (int i = 0; i < e.extra; ++i) b.Add8(static_cast<std::uint8_t>(0x70 + s + 7 * i));  // some negative
    // int2 has its top bit set, so it is listed as -2147483648 + seed, -2147483646 at seed 2.
    b.Add32(0x80000000u + s);                                                               // int2
    // The seven bytes 200 + i + seed all lie above 127: at seed 2 the first, 202, is listed as
    // -54.
    for (int i = 0; i < 7; ++i) b.Add8(static_cast<std::uint8_t>(200 + i + s));             // byte11..byte3
    // -s as unsigned is listed as -seed; int6 is seed millions.
    b.Add32(s).Add32(static_cast<std::uint32_t>(-s)).Add32(1000000u * s);                   // int4..int6
    // 255 and 127 are the edges of the signed reading: listed as -1 and 127.
    b.Add8(static_cast<std::uint8_t>(s + 4)).Add8(255).Add8(127);                 // byte4, byte5, byte7
    // string1 stands with its zero byte between int7 and byte8; byte8 is 128 + seed, 130 at seed
    // 2, listed as -126.
    b.Add32(7u + s).AddText(e.string1).Add8(static_cast<std::uint8_t>(128 + s));  // int7, string1, byte8
    // The twelve fields int8 to int19 hold i * 1000 + seed: 8002 for int8 at seed 2.
    for (std::uint32_t i = 8; i <= 19; ++i) b.Add32(i * 1000u + s);               // int8..int19
    // int20 is 0xFFFFFF00 + seed, listed as -254 at seed 2.
    b.AddText(e.type_text).Add32(0xFFFFFF00u + s);                                // Type, int20
    // PositionX, PositionY, PositionZ, float1, float2; the expected text lists float1 as
    // 0.00012345679, since its ten-decimal form would not give back its bits.
    const float floats[] = {1.5f, -0.25f, 1024.125f, 0.000123456789f, -3.0f * s};  // one not exact in ten decimals
    for (float f : floats) b.AddF32(f);
    b.Add32(21u + s);  // int21
    // ScaleX, ScaleY, ScaleZ and float3, after int21.
    for (float f : {2.0f, 0.5f, -1.0f, 65536.0f}) b.AddF32(f);
    // byte10 ends the entry, so in a list of one entry it is the last byte.
    b.Add8(static_cast<std::uint8_t>(10 + s));  // byte10
    return b.Get();
}

// A list: magic "lot" and a zero, version, count, then the entries; count -1 writes the real
// number of entries, any other value a count that need not match them.
std::vector<std::uint8_t> LotBytes(std::uint32_t version, const std::vector<TestEntry>& entries,
                                   std::int64_t count = -1) {
    LeBytes b;
    b.PutBytes(0, {'l', 'o', 't', 0}).Add32(version);
    b.Add32(count >= 0 ? static_cast<std::uint32_t>(count) : static_cast<std::uint32_t>(entries.size()));
    for (const TestEntry& e : entries) b.Append(EntryBytes(e));
    return b.Get();
}

// Lists a built list; a failure is reported and the text then is empty.
std::string ToText(const std::vector<std::uint8_t>& lot) {
    const LotListing listing = ListLotEntries(lot, "name");
    EXPECT_TRUE(listing.ok) << listing.error;
    return listing.text;
}

// Rebuilds a text; on failure the list returned is empty, which no built list equals.
std::vector<std::uint8_t> FromText(const std::string& text) {
    const LotRebuild rebuild = BuildLotFromText(text, "a.lot.txt");
    EXPECT_TRUE(rebuild.ok);
    return rebuild.list;
}

}  // namespace

// One entry of type 10, which holds two type-specific bytes, with seed 2, each value traced
// through EntryBytes into the exact text.
TEST(LotText, OneEntryLineByLine) {
    TestEntry e;
    e.number = 7;
    e.type = 10;
    e.extra = 2;
    e.seed = 2;
    // From seed 2: extra1 = 0x70 + 2 = 114, byte11 = 202 read signed as -54, int20 = 0xFFFFFF00 +
    // 2 = -254; the empty line is the line break each entry opens with.
    const std::string expected = CrLfLines({
        "LOT (v1)",
        "version = 4294967295",
        "count = 1",
        "",
        "[ENTRY0007]",
        "int1 = 10",
        "extra1 = 114",
        "extra2 = 121",
        "int2 = -2147483646",
        "byte11 = -54",
        "byte12 = -53",
        "byte13 = -52",
        "byte14 = -51",
        "byte1 = -50",
        "byte2 = -49",
        "byte3 = -48",
        "int4 = 2",
        "int5 = -2",
        "int6 = 2000000",
        "byte4 = 6",
        "byte5 = -1",
        "byte7 = 127",
        "int7 = 9",
        "string1 = stage_a",
        "byte8 = -126",
        "int8 = 8002",
        "int9 = 9002",
        "int10 = 10002",
        "int11 = 11002",
        "int12 = 12002",
        "int13 = 13002",
        "int14 = 14002",
        "int15 = 15002",
        "int16 = 16002",
        "int17 = 17002",
        "int18 = 18002",
        "int19 = 19002",
        "Type = em0100 (Goblin)",
        "int20 = -254",
        "PositionX = 1.5000000000",
        "PositionY = -0.2500000000",
        "PositionZ = 1024.1250000000",
        "float1 = 0.00012345679",
        "float2 = -6.0000000000",
        "int21 = 23",
        "ScaleX = 2.0000000000",
        "ScaleY = 0.5000000000",
        "ScaleZ = -1.0000000000",
        "float3 = 65536.0000000000",
        "byte10 = 12",
    });
    // Version 0xFFFFFFFF checks that the version is listed unsigned.
    EXPECT_EQ(ToText(LotBytes(0xFFFFFFFF, {e})), expected);
}

// Every type of kTypes, first together in one list and then each alone, goes to text and back to
// the same bytes.
TEST(LotText, EveryEntryTypeComesBackToTheSameBytes) {
    std::vector<TestEntry> entries;
    for (const auto& [type, extra] : kTypes) {
        TestEntry e;
        // Numbers -5, -2, 1 and on; -5 is listed as [ENTRY-005].
        e.number = static_cast<std::int32_t>(entries.size()) * 3 - 5;  // negative numbers too
        e.type = type;
        e.extra = extra;
        // The seed is the entry's index, so each entry's values differ from its neighbours'.
        e.seed = static_cast<std::uint8_t>(entries.size());
        // Every third string1 is empty and so has no line; every fourth Type is empty and is
        // listed as "Type = ".
        e.string1 = entries.size() % 3 == 0 ? "" : "str_" + std::to_string(type);
        e.type_text = entries.size() % 4 == 0 ? "" : "em" + std::to_string(5000 + type);
        entries.push_back(e);
    }
    const std::vector<std::uint8_t> lot = LotBytes(3, entries);
    const std::string text = ToText(lot);
    EXPECT_NE(text.find("[ENTRY-005]\r\nint1 = 3\r\n"), std::string::npos);
    EXPECT_EQ(FromText(text), lot);

    // Each type alone, so that a wrong count of type-specific bytes cannot hide behind its
    // neighbours.
    for (const TestEntry& e : entries) {
        const std::vector<std::uint8_t> one = LotBytes(1, {e});
        const std::string one_text = ToText(one);
        // The line before int2 is extraN for a type of N bytes, or int1 when it has none; with a
        // wrong byte count int2 would be read at another offset and not show as -2147483648 +
        // seed.
        const std::string before_int2 =
            e.extra == 0 ? "int1 = " + std::to_string(e.type) : "extra" + std::to_string(e.extra) + " = ";
        const std::string int2 = "\r\nint2 = " + std::to_string(-2147483648LL + e.seed) + "\r\n";
        const std::size_t at = one_text.find(int2);
        ASSERT_NE(at, std::string::npos) << "type " << e.type;
        // before_int2 must occur at or before the int2 line, and no extra line past the type's
        // count may appear.
        EXPECT_NE(one_text.rfind(before_int2, at), std::string::npos) << "type " << e.type;
        EXPECT_EQ(one_text.find("extra" + std::to_string(e.extra + 1) + " ="), std::string::npos) << e.type;
        EXPECT_EQ(FromText(one_text), one) << "type " << e.type;
    }
}

// The listing adds a name in brackets after Type only for a type text it matches exactly, case and
// whole text included; the rebuild drops the note and gives back the same bytes.
TEST(LotText, EnemyNamesAreWrittenAndDroppedOnTheWayBack) {
    const struct {
        const char* type;
        const char* line;
    } cases[] = {
        {"em0100", "Type = em0100 (Goblin)"},
        {"em5101_00", "Type = em5101_00 (metal golem disc)"},
        {"em7000", "Type = em7000 (Daimon)"},
        {"EM0100", "Type = EM0100"},        // the match is exact
        {"em0100_01", "Type = em0100_01"},  // and of the whole text
        {"", "Type = "},
    };
    for (const auto& c : cases) {
        TestEntry e;
        e.type_text = c.type;
        const std::vector<std::uint8_t> lot = LotBytes(1, {e});
        const std::string text = ToText(lot);
        // The Type line, with or without its note, is followed straight by int20.
        EXPECT_NE(text.find("\r\n" + std::string(c.line) + "\r\nint20 = "), std::string::npos) << c.type;
        EXPECT_EQ(FromText(text), lot) << c.type;
    }
}

// At seed 1, int7 is 8 and the next line is byte8: the empty string1 leaves no line, and the
// rebuild writes its zero byte alone.
TEST(LotText, EmptyString1HasNoLineAndComesBackAsOneZeroByte) {
    TestEntry e;
    e.string1 = "";
    const std::vector<std::uint8_t> lot = LotBytes(1, {e});
    const std::string text = ToText(lot);
    EXPECT_EQ(text.find("string1"), std::string::npos);
    EXPECT_NE(text.find("int7 = 8\r\nbyte8 = "), std::string::npos);
    EXPECT_EQ(FromText(text), lot);
}

TEST(LotText, RefusesWrongMagicUnknownTypesAndEntriesPastTheEnd) {
    // Type 7 is in no row of kTypes.
    TestEntry good, unknown;
    unknown.type = 7;
    const std::vector<std::uint8_t> two = LotBytes(1, {good, good});
    // The two-entry list without its last drop bytes.
    const auto cut = [&](std::size_t drop) {
        return std::vector<std::uint8_t>(two.begin(), two.end() - drop);
    };
    const std::size_t second_texts_end = two.size() - 45;  // the zero byte that ends the second Type
    std::vector<std::uint8_t> type_without_end = two;
    type_without_end.resize(second_texts_end);  // "em0100" runs to the end of the data

    // "largest count" reads the one entry and stops at the second rather than at the count; "entry
    // header cut" keeps the header, one entry and 4 bytes, the second entry's number without its
    // type; "wrong magic" has upper-case LOT, which the exact comparison refuses.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"wrong magic", LeBytes(LeBytes(20).PutBytes(0, {'L', 'O', 'T', 0})).Get(),
         "Error: Magic is not correct for LOT file.\n"},
        {"too short for the magic", {'l', 'o'}, "Error: Magic is not correct for LOT file.\n"},
        {"header cut short",
         {'l', 'o', 't', 0, 1, 0, 0, 0, 1},
         "Error: LOT file a\\s is too short for its header.\n"},
        {"unknown type", LotBytes(1, {good, unknown}), "Unsupported type 7 with LOT file a\\s\n"},
        {"last byte missing", cut(1),
         "Error: Entry 2 of 2 in LOT file a\\s reaches past the end of its data.\n"},
        {"Type without its zero byte", type_without_end,
         "Error: Entry 2 of 2 in LOT file a\\s reaches past the end of its data.\n"},
        {"count larger than the entries", LotBytes(1, {good, good}, 3),
         "Error: Entry 3 of 3 in LOT file a\\s reaches past the end of its data.\n"},
        {"largest count", LotBytes(1, {good}, 0xFFFFFFFF),
         "Error: Entry 2 of 4294967295 in LOT file a\\s reaches past the end of its data.\n"},
        {"entry header cut",
         std::vector<std::uint8_t>(two.begin(), two.begin() + 12 + (two.size() - 12) / 2 + 4),
         "Error: Entry 2 of 2 in LOT file a\\s reaches past the end of its data.\n"},
    };
    for (const auto& c : cases) {
        const LotListing listing = ListLotEntries(c.bytes, "a\\s");
        // The entry's name goes into the message as it stands, backslash included.
        EXPECT_FALSE(listing.ok) << c.what;
        EXPECT_EQ(listing.error, c.error) << c.what;
    }
}

// Single edits of the text of one type-3 entry, each checked at the bytes of the rebuilt list that
// it must change.
TEST(LotTextReader, RulesOfTheWayBack) {
    TestEntry plain;
    plain.type = 3;
    const std::string base = ToText(LotBytes(1, {plain}));
    // Replaces the first place of from in the listed text.
    const auto edit = [&](std::string_view from, std::string_view to) {
        std::string text = base;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Offsets in the rebuilt list of one entry of type 3 with string1 "stage_a" and Type "em0100".
    const std::size_t entry = 12;
    // int4 follows number, type, int2 and the seven bytes: 4 + 4 + 4 + 7 = 19.
    const std::size_t int4 = entry + 19;
    // string1 follows int4 to int6 (12), byte4, byte5, byte7 (3) and int7 (4): 19 + 19 = 38.
    const std::size_t string1 = entry + 38;
    // PositionX follows "stage_a" and its zero (8), byte8 and int8 to int19 (1 + 48), "em0100" and
    // its zero (7) and int20 (4).
    const std::size_t position_x = string1 + 8 + 49 + 7 + 4;
    // byte10 is the last byte of the list.
    const std::size_t byte10 = LotBytes(1, {plain}).size() - 1;
    // byte10 = 11 is the listed value at seed 1; 200 is taken as unsigned and stored 0xC8; -2.5 as
    // f32 is 0xC0200000, little-endian; a key given twice keeps its last value, 258 = 0x0102; with
    // no count line the text is read as if written by hand, and the version is 0.
    const struct {
        const char* what;
        std::string text;
        std::size_t at;                      // the bytes compared
        std::vector<std::uint8_t> expected;  // at that offset of the rebuilt list
    } cases[] = {
        {"byte 200 is stored as C8", edit("byte10 = 11", "byte10 = 200"), byte10, {0xC8}},
        {"keys in any case", edit("byte10 = 11", "BYTE10 = 5"), byte10, {5}},
        {"floats are stored as f32",
         edit("PositionX = 1.5000000000", "PositionX = -2.5"),
         position_x,
         {0, 0, 0x20, 0xC0}},
        {"the last of a key given twice", edit("int4 = 1", "int4 = 1\r\nint4 = 258"), int4, {2, 1, 0, 0}},
        {"without its header lines a text is read as written by hand: version 0",
         edit("version = 1\r\ncount = 1\r\n", ""),
         4,
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // FromText flags a failed rebuild; the size check keeps the slice inside the list.
        const std::vector<std::uint8_t> rebuilt = FromText(c.text);
        ASSERT_LE(c.at + c.expected.size(), rebuilt.size()) << c.what;
        EXPECT_EQ(std::vector<std::uint8_t>(
                      rebuilt.begin() + static_cast<std::ptrdiff_t>(c.at),
                      rebuilt.begin() + static_cast<std::ptrdiff_t>(c.at + c.expected.size())),
                  c.expected)
            << c.what;
    }
}

// "%.10f" writes 1e-11 as 0.0000000000: the text gives the shortest form that reads back instead,
// and a text in the ten-decimal form is read as it stands.
TEST(LotText, ATinyFloatComesBackToItsBitsAndTenDecimalsReadAsBefore) {
    // PositionX of the default entry gets 1e-11, whose ten-decimal form would be 0.0000000000.
    std::vector<std::uint8_t> lot = LotBytes(1, {TestEntry{}});
    const std::size_t position_x = 12 + 38 + 8 + 49 + 7 + 4;
    const float tiny = 0.00000000001f;
    std::memcpy(lot.data() + position_x, &tiny, 4);
    const std::string text = ToText(lot);
    // The listing writes the shortest form that reads back, and the rebuild gives the same bytes.
    EXPECT_NE(text.find("\r\nPositionX = 1e-11\r\n"), std::string::npos);
    EXPECT_EQ(FromText(text), lot);

    std::string fixed = text;
    const std::string line = "PositionX = 1e-11";
    // The ten-decimal form is read as it stands: PositionX becomes four zero bytes and the list
    // keeps its size.
    fixed.replace(fixed.find(line), line.size(), "PositionX = 0.0000000000");
    const std::vector<std::uint8_t> back = FromText(fixed);
    ASSERT_EQ(back.size(), lot.size());
    EXPECT_EQ(std::vector<std::uint8_t>(back.begin() + position_x, back.begin() + position_x + 4),
              std::vector<std::uint8_t>(4, 0));
}

TEST(LotTextReader, DuplicateEntryNumbersBecomeUnique) {
    // {5, 5, 5, 11}: the largest is 11, so the second and third 5 become 12 and 13, and 11, not
    // used before, stays; {2, 2, 0}: the second 2 becomes 3, and 0 is still free when reached.
    const struct {
        std::vector<std::int32_t> numbers;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {{5, 9, 5}, {5, 9, 10}},
        {{5, 5, 5, 11}, {5, 12, 13, 11}},
        {{-1, 3, 3}, {-1, 3, 0}},  // -1 is the largest unsigned number, one more wraps to 0
        {{2, 2, 0}, {2, 3, 0}},
    };
    for (const auto& c : cases) {
        // No count line, so each entry needs only its int1 line and every other field is 0.
        std::string text = "LOT (v1)\r\nversion = 1\r\n";
        for (std::int32_t n : c.numbers) text += "[ENTRY" + std::to_string(n) + "]\r\nint1 = 3\r\n";
        const std::vector<std::uint8_t> lot = FromText(text);
        // An entry of type 3 with empty texts is 134 bytes: 132 fixed and the two zero bytes.
        ASSERT_EQ(lot.size(), 12 + 134 * c.numbers.size());
        std::vector<std::int32_t> numbers;
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            // Each number is read back little-endian from the start of its entry.
            const std::uint8_t* p = lot.data() + 12 + 134 * i;
            numbers.push_back(
                static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24));
        }
        EXPECT_EQ(numbers, c.expected);
    }
}

// A text with neither version nor count line: version 0, the count from the entries, and every
// field not given 0.
TEST(LotTextReader, EntriesWrittenByHand) {
    // Without a count line a missing line is 0.
    const std::string text =
        CrLfLines({"LOT (v1)", "[ENTRY0001]", "int1 = 3", "[ENTRY0003]", "int1 = 27", "extra1 = -1"});
    const std::vector<std::uint8_t> lot = FromText(text);
    LeBytes expected;
    expected.PutBytes(0, {'l', 'o', 't', 0}).Add32(0).Add32(2);
    // The type-27 entry is one byte longer, for its one type-specific byte; extra1 = -1 is stored
    // as 0xFF at offset 8, after number and type.
    std::vector<std::uint8_t> first(134, 0), second(135, 0);
    first[0] = 1, first[4] = 3;
    second[0] = 3, second[4] = 27, second[8] = 0xFF;
    expected.Append(first).Append(second);
    EXPECT_EQ(lot, expected.Get());

    // A text with no entries gives just the header.
    EXPECT_EQ(FromText("LOT (v1)\r\nversion = 2\r\ncount = 0\r\n"),
              (std::vector<std::uint8_t>{'l', 'o', 't', 0, 2, 0, 0, 0, 0, 0, 0, 0}));
}

// Whatever the list cannot hold fails the rebuild with the line that says so, never a list
// without part of the text.
TEST(LotTextReader, LinesThatWouldBeLostFailTheRebuild) {
    // No version or count lines, so only the fault of the case stops the text. The end-of-entry
    // checks hold whatever the order of lines, so extra2 before int1 still fails, the highest
    // extra given is the one named (extra30), and int2 alone leaves type 0.
    const struct {
        std::vector<std::string> lines;
        std::string message;
    } cases[] = {
        {{"int1 = 3", "extra1 = 5"},
         "[ENTRY0001]: extra1 would be lost: entries of type 3 hold 0 type-specific bytes"},
        // A type that the listing does not read (entry types by hand, or none at all).
        {{"int1 = 12345"},
         "[ENTRY0001]: int1 = 12345 is no entry type that tessary reads, so the list could not be extracted "
         "again"},
        {{"int1 = 7"},
         "[ENTRY0001]: int1 = 7 is no entry type that tessary reads, so the list could not be extracted "
         "again"},
        {{"int2 = 5"},
         "[ENTRY0001]: int1 = 0 is no entry type that tessary reads, so the list could not be extracted "
         "again"},
        // Numbers that their fields cannot hold.
        {{"int1 = 3", "int4 ="}, "[ENTRY0001]: the value of int4 (\"\") is no number"},
        {{"int1 = 3", "int2 = 4294967296"},
         "[ENTRY0001]: the value of int2 (\"4294967296\") is more than its field holds (-2147483648 to "
         "4294967295)"},
        {{"int1 = 3", "byte1 = 300"},
         "[ENTRY0001]: the value of byte1 (\"300\") is more than its field holds (-128 to 255)"},
        {{"int1 = 27", "extra1 = -129"},
         "[ENTRY0001]: the value of extra1 (\"-129\") is less than its field holds (-128 to 255)"},
        {{"int1 = 3", "PositionX = 1e39"},
         "[ENTRY0001]: the value of PositionX (\"1e39\") is too large for a 32-bit float"},
        {{"int1 = 3", "string1 = a" + std::string(1, '\0') + "b"},
         "[ENTRY0001]: the value of string1 holds a zero byte; all after it would be lost"},
        {{"int1 = 27", "extra1 = -1", "extra2 = 9", "Extra30 = 1"},
         "[ENTRY0001]: extra30 would be lost: entries of type 27 hold 1 type-specific bytes"},
        {{"extra2 = 9", "int1 = 27"},
         "[ENTRY0001]: extra2 would be lost: entries of type 27 hold 1 type-specific bytes"},
        {{"int3 = 5"}, "[ENTRY0001]: \"int3\" names no field of an entry; its line would be lost"},
        {{"PositonX = 1.5"}, "[ENTRY0001]: \"PositonX\" names no field of an entry; its line would be lost"},
        {{"no equals sign"}, "[ENTRY0001]: \"no equals sign\" names no field (a key is one word)"},
        {{"string1 = a b"},
         "[ENTRY0001]: the value of string1 holds more than one word (\"a b\"); all after the first would be "
         "lost"},
        {{"Type = em0100 Grim goblin"},
         "[ENTRY0001]: the value of Type holds more than one word (\"em0100 Grim goblin\"); all after the "
         "first would be lost"},
        {{"int2 = twelve"}, "[ENTRY0001]: the value of int2 (\"twelve\") is no number"},
        {{"PositionX = 1,5"}, "[ENTRY0001]: the value of PositionX (\"1,5\") is no number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case is one entry, [ENTRY0001], with the lines of the case and nothing else.
        std::string text = CrLfLines({"LOT (v1)", "[ENTRY0001]"});
        for (const std::string& line : c.lines) text += line + "\r\n";
        const LotRebuild rebuild = BuildLotFromText(text, "a.lot.txt");
        EXPECT_FALSE(rebuild.ok);
        // Exactly one message, naming the path, the entry and the line's fault.
        EXPECT_EQ(rebuild.messages, std::vector<std::string>{"Error: a.lot.txt, " + c.message +
                                                             ". The LOT stays as it was.\n"});
    }
    // A key other than version or count before the first entry line is refused; the message then
    // has no entry part.
    const LotRebuild header = BuildLotFromText(CrLfLines({"LOT (v1)", "title = x"}), "a.lot.txt");
    EXPECT_FALSE(header.ok);
    EXPECT_EQ(header.messages,
              std::vector<std::string>{"Error: a.lot.txt: \"title\" before the first [ENTRY] line "
                                       "is no header line. The LOT stays as it was.\n"});
    // The enemy name the writer adds and blanks around a value are read.
    EXPECT_TRUE(BuildLotFromText(CrLfLines({"LOT (v1)", "[ENTRY0001]", "int1 = 3", "Type = em0100 (Goblin)",
                                            " int2 =\t5 "}),
                                 "a.lot.txt")
                    .ok);
}

// The read-back before a rebuilt list replaces the old one: the listing's reading of its entries,
// compared with the values the text gave.
TEST(LotReadBack, FindsAListTheListingRefusesOrReadsOtherwise) {
    // A text as the listing writes it rebuilds, and the rebuilt list reads back with no fault.
    LotRebuild rebuild = BuildLotFromText(ToText(LotBytes(1, {TestEntry{}})), "a.lot.txt");
    ASSERT_TRUE(rebuild.ok);
    EXPECT_FALSE(LotReadBackFault(rebuild));
    LotRebuild other_value = rebuild;
    // Changing a value the text gave, not the list, shows as a mismatch of entry 0, the default
    // number.
    other_value.entries[0].values[0] ^= 1;
    EXPECT_EQ(LotReadBackFault(other_value),
              std::optional<std::string>("[ENTRY0000] reads back with other values"));
    LotRebuild unknown_type = rebuild;
    // Byte 16 is the low byte of the first entry's type: 12 header bytes, then 4 of the number.
    unknown_type.list[16] = 7;
    EXPECT_EQ(LotReadBackFault(unknown_type), std::optional<std::string>("entries of type 7 are not read"));
    LotRebuild cut = rebuild;
    // Without byte10 the one entry runs past the end.
    cut.list.pop_back();
    EXPECT_EQ(LotReadBackFault(cut),
              std::optional<std::string>("entry 1 of 1 reaches past the end of the list"));
}

// A text of up to 999 characters fits; a longer one fails with its own message, naming the field
// as the table spells it even when the key is written "type".
TEST(LotTextReader, MagicVersionAndLongTexts) {
    const std::string long_value(1000, 'x');
    // A first line whose version does not count, (v0) or none at all, warns but does not fail; one
    // not starting with LOT, an empty text included, fails with the magic message alone.
    const struct {
        const char* what;
        std::string text;
        bool ok;
        std::vector<std::string> messages;
    } cases[] = {
        {"good", "LOT (v1)\r\n", true, {}},
        {"version 0",
         "LOT (v0)\r\n",
         true,
         {"Failed to acquire version number for a.lot.txt. Assuming version 1.\n"}},
        {"no version",
         "LOT\r\n[ENTRY0001]\r\nint1 = 3\r\n",
         true,
         {"Failed to acquire version number for a.lot.txt. Assuming version 1.\n"}},
        {"not a LOT text", "GMD (v1)\r\n[ENTRY0001]\r\n", false, {"Magic is not as expected in a.lot.txt\n"}},
        {"empty text", "", false, {"Magic is not as expected in a.lot.txt\n"}},
        {"999 characters",
         "LOT (v1)\r\n[ENTRY0001]\r\nint1 = 3\r\nstring1 = " + long_value.substr(1) + "\r\n",
         true,
         {}},
        {"string1 of 1000",
         "LOT (v1)\r\n[ENTRY0004]\r\nstring1 = " + long_value + "\r\n",
         false,
         {"Error: string1 of [ENTRY0004] in a.lot.txt is longer than 999 characters.\n"}},
        {"Type of 1000",
         "LOT (v1)\r\n[ENTRY0004]\r\ntype = " + long_value + "\r\n",
         false,
         {"Error: Type of [ENTRY0004] in a.lot.txt is longer than 999 characters.\n"}},
    };
    for (const auto& c : cases) {
        const LotRebuild rebuild = BuildLotFromText(c.text, "a.lot.txt");
        EXPECT_EQ(rebuild.ok, c.ok) << c.what;
        EXPECT_EQ(rebuild.messages, c.messages) << c.what;
    }
}

// The two entry points on files: the text's path, nothing written on failure, the list replaced
// whole only after a good text.
class LotFiles : public ToolTest {};

// A listed file goes beside the entry, named by the entry's name and extension with .txt added; a
// list that cannot be listed writes nothing and prints the listing's error.
TEST_F(LotFiles, TextBesideTheEntryAndNoneOnFailure) {
    std::filesystem::create_directories("x/st");
    TestEntry good, unknown;
    unknown.type = 7;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ConvertLotToText("x", "st\\s100", "lot", LotBytes(1, {good}), Tool()));
    EXPECT_FALSE(ConvertLotToText("x", "st\\s200", "15302EF4", LotBytes(1, {good, unknown}), Tool()));
    // Paths are printed with backslashes, while the files are checked through forward slashes.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Wrote x\\st\\s100.lot.txt\nUnsupported type 7 with LOT file st\\s200\n");
    EXPECT_EQ(ReadText("x/st/s100.lot.txt"), ToText(LotBytes(1, {good})));
    EXPECT_FALSE(std::filesystem::exists("x/st/s200.15302EF4.txt"));
}

TEST_F(LotFiles, RebuildReplacesTheListOnlyAfterAGoodText) {
    TestEntry e;
    const std::vector<std::uint8_t> before = LotBytes(1, {e});
    WriteBytes("f/a.lot", before);

    testing::internal::CaptureStdout();
    // No text beside the list: false, with no message.
    EXPECT_FALSE(ConvertTextToLot("f\\a.lot", Tool()));  // no text: no message
    WriteBytes("f/a.lot.txt", Bytes("XFS\r\n[ENTRY0001]\r\nint1 = 3\r\n"));
    // A text that is no LOT text prints the magic message and leaves the list's bytes as they
    // were.
    EXPECT_FALSE(ConvertTextToLot("f\\a.lot", Tool()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Magic is not as expected in f\\a.lot.txt\n");
    EXPECT_EQ(ReadBytes("f/a.lot"), before);

    e.number = 42;
    // An edited entry number goes through and replaces the list with exactly the bytes the text
    // gives.
    const std::vector<std::uint8_t> edited = LotBytes(1, {e});
    WriteBytes("f/a.lot.txt", Bytes(ToText(edited)));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ConvertTextToLot("f\\a.lot", Tool()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Recreated f\\a.lot from text file.\n");
    EXPECT_EQ(ReadBytes("f/a.lot"), edited);

    // A list that cannot be replaced (a folder stands at its name) is refused when it is opened.
    std::filesystem::create_directories("g/b.lot");
    WriteBytes("g/b.lot.txt", Bytes(ToText(edited)));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ConvertTextToLot("g\\b.lot", Tool()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Could not open g\\b.lot for writing.\n");
}

// Paths past the tool's 259 characters are refused by each converter, not cut; the MOD listing
// forms its path in 1600 characters.
TEST_F(LotFiles, OverlongPathsAreRefused) {
    const std::string name(256, 'n'), listing_name(1588, 'n');
    const std::vector<std::uint8_t> model(200, 0),
        items = {'I', 'T', 'L', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        const char* what;
        std::function<bool()> convert;
        std::string path;
        int limit = 259;
    } cases[] = {
        {"lot to text",
         [&] { return ConvertLotToText("dir", name, "lot", LotBytes(1, {TestEntry{}}), Tool()); },
         "dir\\" + name + ".lot.txt"},
        {"text to lot", [&] { return ConvertTextToLot("dir\\" + name + ".lot", Tool()); },
         "dir\\" + name + ".lot.txt"},
        {"mod to text", [&] { return ConvertModToText("dir", listing_name, model, Tool()); },
         "dir\\" + listing_name + ".mod.txt", 1599},
        {"mod update", [&] { return UpdateModFromText("dir\\" + name + ".mod", Tool()); },
         "dir\\" + name + ".mod.txt"},
        {"itl to text", [&] { return ConvertItlToText(name, items, "dir", Tool()); },
         "dir\\" + name + ".txt"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.convert()) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Error: Path " + c.path + " is longer than " + std::to_string(c.limit) + " characters.\n")
            << c.what;
    }
    // No converter created even the folder.
    EXPECT_FALSE(std::filesystem::exists("dir"));
}
