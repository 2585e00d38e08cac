// ITL item lists to text: the header, the item headings and every field of the record with its
// format, and lists whose items reach past their end.
#include <gtest/gtest.h>

#include "arc_tool/converters/itl/itl_converter.h"
#include "arc_tool/converters/itl/itl_text.h"
#include "arc_tool/converters/tests/converter_test_support.h"
#include "arc_tool/tests/tool_test_support.h"

namespace {

// The header size, equal to kFirstRecordAt: the first record starts at this offset.
constexpr std::size_t kRecords = 14;

// The list is zeroed apart from the header. The filler at offsets 4 and 10 fills header bytes that
// the listing never prints.
LeBytes ItemList(std::uint16_t count) {
    LeBytes list(kRecords + std::size_t{count} * 128);
    list.PutBytes(0, {'I', 'T', 'L', '2'}).Put32(4, 0xDEADBEEF).Put16(8, count).Put32(10, 0xDEADBEEF);
    return list;
}

// The lines after the heading of an item section, up to the next empty line.
std::vector<std::string> Section(const std::string& text, const std::string& heading) {
    std::vector<std::string> lines;
    // The heading is matched as a whole line, so "[Item0003]" cannot match inside "[Item0003]
    // #Name".
    std::size_t at = text.find("\r\n" + heading + "\r\n");
    if (at == std::string::npos) return lines;
    // This skips the heading and the CR LF on each side of it: 2 + size + 2.
    at += heading.size() + 4;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        // An empty line (end == at) ends the section; a trailing piece without CR LF is dropped.
        if (end == std::string::npos || end == at) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace

TEST(ItlListing, EmptyListGivesTheTwoHeaderLines) {
    const ItlListing listing = ListItlItems(ItemList(0).Get(), "list");
    ASSERT_TRUE(listing.ok) << listing.error;
    EXPECT_EQ(listing.text, "ITL\r\nitemCount = 0\r\n");
}

TEST(ItlListing, EveryFieldInRecordOrderWithItsFormat) {
    LeBytes list = ItemList(1);
    const std::size_t r = kRecords;
    // 0xFFFF reads -1 as s16, 0x80000000 is the s32 minimum and 200 reads -56 as s8; each value
    // sits at its field's own offset, so a wrong width or order shifts what is printed.
    list.Put16(r + 0, 0xFFFF).Put32(r + 2, 0x80000000).Put8(r + 6, 200).Put16(r + 7, 0x1234);
    // Offsets 9 to 61 are the 53 single-byte fields from unknown1 to unknown23.
    for (std::size_t i = 9; i <= 61; ++i)
        list.Put8(r + i, static_cast<std::uint8_t>(i));  // each s8 its offset
    list.PutBytes(r + 62, {0x12, 0x34, 0xAB, 0xCD}).PutBytes(r + 66, {0x00, 0x0F, 0xF0, 0xFF});
    // 74 and 75 stay positive, while 0x80 and 0xFF print as -128 and -1.
    list.PutF32(r + 70, -1.25f).PutBytes(r + 74, {74, 75, 0x80, 0xFF}).Put32(r + 78, 123456789);
    // 0x8000000000000000 is the s64 minimum and all-ones is -1; the 2^40 below shows that the high
    // bytes are read.
    list.Put64(r + 82, 0x8000000000000000u).Put64(r + 90, 1).Put64(r + 98, 0xFFFFFFFFFFFFFFFFu);
    list.Put64(r + 106, 1099511627776u).Put64(r + 114, 0).Put16(r + 122, 32767).Put32(r + 124, 0xFFFFFFFE);

    const ItlListing listing = ListItlItems(list.Get(), "list");
    ASSERT_TRUE(listing.ok) << listing.error;
    const std::vector<std::string> expected = {
        "unknown37 = -1",
        "unknown38 = -2147483648",
        "physicalDef = -56",
        "magicalDef = 4660",
        "unknown1 = 9",
        "unknown2 = 10",
        "unknown3 = 11",
        "unknown4 = 12",
        "unknown5 = 13",
        "unknown6 = 14",
        "unknown7 = 15",
        "unknown8 = 16",
        "unknown9 = 17",
        "unknown10 = 18",
        "unknown11 = 19",
        "unknown12 = 20",
        "unknown13 = 21",
        "unknown14 = 22",
        "unknown15 = 23",
        "pierceRes = 24",
        "strikeRes = 25",
        "fireRes = 26",
        "iceRes = 27",
        "lightningRes = 28",
        "lightRes = 29",
        "darkRes = 30",
        "unknown16 = 31",
        "unknown17 = 32",
        "unknown18 = 33",
        "unknown19 = 34",
        "unknown20 = 35",
        "knockdownRes = 36",
        "staggerRes = 37",
        "resistMisc1 = 38",
        "poisonRes = 39",
        "torporRes = 40",
        "resistMisc4 = 41",
        "sleepRes = 42",
        "resistMisc6 = 43",
        "resistMisc7 = 44",
        "resistMisc8 = 45",
        "silencingRes = 46",
        "skillStiflingRes = 47",
        "curseRes = 48",
        "resistMisc12 = 49",
        "loweredStr = 50",
        "loweredDef = 51",
        "loweredMagic = 52",
        "loweredMagicDef = 53",
        "indexValue = 54",
        "classReq1 = 55",
        "classReq2 = 56",
        "classReq3 = 57",
        "classReq4 = 58",
        "unknown21 = 59",
        "unknown22 = 60",
        "unknown23 = 61",
        "modelID1 = 1234ABCD",
        "modelID2 = 000FF0FF",
        "weight = -1.250000",
        "unknown26 = 74",
        "unknown27 = 75",
        "unknown28 = -128",
        "unknown29 = -1",
        "sellValue = 123456789",
        "unknown30 = -9223372036854775808",
        "unknown31 = 1",
        "unknown32 = -1",
        "unknown33 = 1099511627776",
        "unknown34 = 0",
        "unknown35 = 32767",
        "unknown36 = -2",
    };
    EXPECT_EQ(Section(listing.text, "[Item0000] #Airtight Flask"), expected);
    // Item 0 has a known name, so its heading carries it; an empty line separates the header from
    // the first section.
    EXPECT_TRUE(listing.text.starts_with("ITL\r\nitemCount = 1\r\n\r\n[Item0000] #Airtight Flask\r\n"));
    EXPECT_TRUE(listing.text.ends_with("unknown36 = -2\r\n"));
}

TEST(ItlListing, HeadingsByPositionWithTheNamesWeKnow) {
    // 1903 records reach the last named position, 1900, and two positions past the named range.
    const ItlListing listing = ListItlItems(ItemList(1903).Get(), "list");
    ASSERT_TRUE(listing.ok) << listing.error;
    const char* headings[] = {
        "\r\n\r\n[Item0001] #Scrag of Beast\r\nunknown37 = 0\r\n",
        "\r\n\r\n[Item0002] #Beast-Steak\r\nunknown37 = 0\r\n",
        "\r\n\r\n[Item0003]\r\nunknown37 = 0\r\n",  // no name known
        "\r\n\r\n[Item1900] #Shield Enchanter's Band\r\nunknown37 = 0\r\n",
        "\r\n\r\n[Item1901]\r\nunknown37 = 0\r\n",  // past the table
        "\r\n\r\n[Item1902]\r\nunknown37 = 0\r\n",
    };
    for (const char* heading : headings) EXPECT_NE(listing.text.find(heading), std::string::npos) << heading;
    EXPECT_TRUE(listing.text.starts_with("ITL\r\nitemCount = 1903\r\n"));
}

TEST(ItlListing, RefusesWrongMagicAndItemsPastTheEnd) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"wrong magic", LeBytes(LeBytes(30).PutBytes(0, {'I', 'T', 'L', '1'})).Get(),
         "Error: Size or magic is not correct for ITL file.\n"},
        {"header cut short", LeBytes(13).PutBytes(0, {'I', 'T', 'L', '2'}).Get(),
         "Error: Size or magic is not correct for ITL file.\n"},
        {"one byte short of the last item",
         [] {
             // With the last byte removed, the third record is one byte short.
             auto bytes = ItemList(3).Get();
             bytes.pop_back();
             return bytes;
         }(),
         "Error: The 3 items of a\\list reach past the end of the ITL file.\n"},
        {"largest count, one item", LeBytes(ItemList(1)).Put16(8, 0xFFFF).Get(),
         "Error: The 65535 items of a\\list reach past the end of the ITL file.\n"},
    };
    for (const auto& c : cases) {
        const ItlListing listing = ListItlItems(c.bytes, "a\\list");
        EXPECT_FALSE(listing.ok) << c.what;
        EXPECT_EQ(listing.error, c.error) << c.what;
        // Failure leaves the text empty.
        EXPECT_TRUE(listing.text.empty()) << c.what;
    }
}

class ItlFiles : public ToolTest {};

TEST_F(ItlFiles, WritesTheTextBesideTheNameOrInTheFolder) {
    std::filesystem::create_directories("x/items");
    const std::vector<std::uint8_t> list = ItemList(2).Get();
    testing::internal::CaptureStdout();
    // "items\\itemlist" under folder "x" is written into x/items, which must exist beforehand; the
    // log shows the path with backslashes.
    EXPECT_TRUE(ConvertItlToText("items\\itemlist", list, "x", Tool()));
    EXPECT_TRUE(ConvertItlToText("single", list, "", Tool()));
    const std::vector<std::uint8_t> cut(list.begin(), list.end() - 1);
    // A list cut by one byte fails before any file is written, so no bad.txt appears.
    EXPECT_FALSE(ConvertItlToText("bad", cut, "", Tool()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Wrote x\\items\\itemlist.txt\nWrote single.txt\n"
              "Error: The 2 items of bad reach past the end of the ITL file.\n");
    // The written file equals the listing; the name changes only error messages.
    EXPECT_EQ(ReadText("x/items/itemlist.txt"), ListItlItems(list, "").text);
    EXPECT_EQ(ReadText("single.txt"), ListItlItems(list, "").text);
    EXPECT_FALSE(std::filesystem::exists("bad.txt"));
}
