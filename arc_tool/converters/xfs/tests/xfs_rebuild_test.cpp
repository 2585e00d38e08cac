// Rebuilding XFS files from their text and XML: the text's pieces, header versions, the layout
// of structs and names, and XML that cannot be read.
#include <gtest/gtest.h>

#include "arc_tool/converters/xfs/tests/xfs_test_files.h"
#include "arc_tool/converters/xfs/xfs_rebuild.h"
#include "arc_tool/converters/xfs/xml_text.h"

namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& data, std::size_t at) {
    // Reads a little-endian 32-bit value. The top byte is widened to uint32 before the shift by
    // 24, so it never shifts into the sign bit of an int.
    return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (std::uint32_t{data[at + 3]} << 24);
}

TEST(XfsTextPieces, PiecesEndAfterTheirRunOfLineBreaksAndSemicolons) {
    // A piece ends after its run of line breaks and semicolons. The semicolons stay in the piece,
    // the line breaks are dropped, and a leading blank stays, as in " Type = u32;;". The last
    // piece needs no end.
    const std::string text = "XFS (v1)\r\n\r\nName = a; Type = u32;;\nlast";
    std::vector<std::string> pieces;
    std::size_t position = 0;
    std::string piece;
    while (ReadXfsTextPiece(text, position, piece)) pieces.push_back(piece);
    EXPECT_EQ(pieces, (std::vector<std::string>{"XFS (v1)", "Name = a;", " Type = u32;;", "last"}));

    // A member's name may be longer than any line limit: the piece is read whole.
    const std::string long_line = "Name = " + std::string(2500, 'x') + ";";
    position = 0;
    ASSERT_TRUE(ReadXfsTextPiece(long_line, position, piece));
    EXPECT_EQ(piece, long_line);
    // After the whole line, position stands at the end, so the next call finds nothing.
    EXPECT_FALSE(ReadXfsTextPiece(long_line, position, piece));
}

TEST(XfsTextPieces, MembersAreCountedUpToTheNextSection) {
    const std::string text =
        "[STRUCT0000]\r\nHash = 1\r\nName = a; Type = u8\r\n name = b; Type = u8\r\nNames = c\r\n"
        "[STRUCT0001]\r\nName = d\r\n";
    EXPECT_EQ(CountXfsMembers(text, text.find("Hash")), 2u);
    // From inside struct 1, the single member d is counted up to the end of the text.
    EXPECT_EQ(CountXfsMembers(text, text.find("Name = d")), 1u);
}

// A text of the given header lines and sections; an XML with the root and no members.
std::optional<std::vector<std::uint8_t>> RebuildFromText(const std::string& header,
                                                         const std::string& sections, XfsMessages& messages) {
    // The magic line comes first. The XML root has type 1, which must match the first struct, and
    // p is the base name that the messages cite as p.txt and p.xml.
    const std::string text = "XFS (v1)\r\n" + header + sections;
    return xfs_test::Joined(RebuildXfs(text, "<class name=\"XFS\" type=\"1\"></class>", "p", messages));
}

TEST(XfsRebuildLayout, HeaderAndStructRecordsByVersion) {
    struct Case {
        std::uint16_t version;
        std::size_t header_size;
        bool struct_int1;
    };
    // Each version with the header fields and struct int1 values that it holds.
    const std::vector<Case> cases = {{6, 16, false}, {15, 24, false}, {265, 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string int1 = c.struct_int1 ? "int1 = 66\r\n" : "",
                          int1b = c.struct_int1 ? "int1 = 67\r\n" : "";
        // Struct 0 is empty, and struct 1 holds one u8 member named x.
        const std::string sections = "\r\n[STRUCT0000]\r\nHash = 1\r\n" + int1 +
                                     "\r\n[STRUCT0001]\r\nHash = -2\r\n" + int1b +
                                     "Name = x; Type = u8; unknown = 0; Size = 1\r\n";
        std::string header = "version = " + std::to_string(c.version) + "\r\ntype = 4\r\n";
        // Version 6 has no int1 field, so any value but 0 would be refused.
        header += c.version != 6 ? "int1 = -3\r\n" : "int1 = 0\r\n";
        // Only version 15 has int2.
        if (c.version == 15) header += "int2 = 5\r\n";
        header += "structCount = 2\r\n";
        XfsMessages messages;
        const auto file = RebuildFromText(header, sections, messages);
        ASSERT_TRUE(file.has_value()) << (messages.empty() ? "" : messages.back());
        EXPECT_EQ(messages, XfsMessages{});
        const std::vector<std::uint8_t>& d = *file;
        // The magic bytes X, F, S and a zero byte, read as one little-endian word.
        EXPECT_EQ(Le32(d, 0), 0x534658u);
        // The version is a 16-bit field at 4, and the type is a byte at 6.
        EXPECT_EQ(d[4] | (d[5] << 8), c.version);
        EXPECT_EQ(d[6], 4);
        const std::size_t h = c.header_size;
        // Whatever the version, the last two header words are the struct count and the data
        // offset.
        EXPECT_EQ(Le32(d, h - 8), 2u) << "struct count";
        if (h >= 20) {
            // int1 = -3 is stored as its 32-bit two's complement.
            EXPECT_EQ(Le32(d, 8), 0xFFFFFFFDu);
        }
        if (h == 24) {
            // int2 follows at 12 in the 24-byte header.
            EXPECT_EQ(Le32(d, 12), 5u);
        }
        // The struct records lie where the offset table says, each as large as counted.
        const std::size_t record0 = 8 + (c.struct_int1 ? 4 : 0);
        // The offset table follows the header, and offsets count from the header's end. With two
        // entries the table takes 8 bytes, so struct 0 lies at 8.
        EXPECT_EQ(Le32(d, h), 8u);
        EXPECT_EQ(Le32(d, h + 4), 8 + record0);
        EXPECT_EQ(Le32(d, h + 8), 1u);
        // Hash = -2 reads back as 0xFFFFFFFE.
        EXPECT_EQ(Le32(d, h + 8 + record0), 0xFFFFFFFEu);
        if (c.struct_int1) {
            // A struct's int1 sits right after its hash and before its member count.
            EXPECT_EQ(Le32(d, h + 12), 66u);
            EXPECT_EQ(Le32(d, h + 8 + record0 + 4), 67u);
        }
        // members is where the member records of struct 1 begin, just after its member count.
        const std::size_t members = h + 8 + record0 + record0;
        EXPECT_EQ(Le32(d, members - 4), 1u) << "member count";
        // A member record takes 24 bytes, and the name block follows the last one. Name offsets
        // count from the header's end, so for version 15 the names lie at 8 + 16 + 24 = 48.
        const std::size_t names = 8 + 2 * record0 + 24;
        EXPECT_EQ(Le32(d, members), names) << "name offset";
        EXPECT_EQ(d[h + names], 'x');
        // Name "x" and its zero end the block; the data offset is raised to a multiple of 4.
        const std::size_t data_offset = (names + 2 + 3) / 4 * 4;
        EXPECT_EQ(Le32(d, h - 4), data_offset);
        // After the data offset come the 8 bytes of values for the root, which has no members.
        EXPECT_EQ(d.size(), h + data_offset + 8);
    }
}

TEST(XfsRebuildLayout, EqualNamesShareOneOffsetAndPaddingFollowsTheNames) {
    const std::string sections =
        "\r\n[STRUCT0000]\r\nHash = 1\r\n"
        "\r\n[STRUCT0001]\r\nHash = 2\r\nName = value; Type = u8; unknown = 0; Size = 1\r\n"
        "Name = Value; Type = u8; unknown = 0; Size = 1\r\n"
        "\r\n[STRUCT0002]\r\nHash = 3\r\nName = value; Type = u16; unknown = 0; Size = 2\r\n"
        "Name = ab; Type = u8; unknown = 0; Size = 1\r\n";
    XfsMessages messages;
    const auto file =
        RebuildFromText("version = 15\r\ntype = 0\r\nint1 = 0\r\nstructCount = 3\r\n", sections, messages);
    ASSERT_TRUE(file.has_value());
    const std::vector<std::uint8_t>& d = *file;
    const std::size_t h = 24;
    // Offsets 12, records 8, 8 + 48, 8 + 48: names at 132.
    const std::size_t s1 = h + Le32(d, h + 4) + 8, s2 = h + Le32(d, h + 8) + 8;
    // The first member of struct 1, value, is the first name in the block.
    EXPECT_EQ(Le32(d, s1), 132u);
    // Names are compared with their case, so Value gets its own entry 6 bytes after value and its
    // zero.
    EXPECT_EQ(Le32(d, s1 + 24), 138u) << "Value is not value";
    EXPECT_EQ(Le32(d, s2), 132u) << "value is shared";
    // ab follows Value and its zero at 138 + 6 = 144. Struct 2's u16 member still shares the name
    // value, although its type differs.
    EXPECT_EQ(Le32(d, s2 + 24), 144u);
    // "value\0Value\0ab\0" is 15 bytes: one zero byte pads the data offset to 148.
    EXPECT_EQ(Le32(d, 20), 148u);
    // The block is read back with its padding byte: 148 - 132 = 16 bytes.
    EXPECT_EQ(std::string(d.begin() + h + 132, d.begin() + h + 148), std::string("value\0Value\0ab\0\0", 16));
}

TEST(XfsRebuildLayout, EmptyStructsHaveHashAndCountOnly) {
    XfsMessages messages;
    // Version 6, so the header takes 16 bytes.
    const std::string header = "version = 6\r\ntype = 0\r\nint1 = 0\r\nstructCount = 2\r\n";
    const auto file =
        RebuildFromText(header, "\r\n[STRUCT0000]\r\nHash = 1\r\n\r\n[STRUCT0001]\r\nHash = 7\r\n", messages);
    ASSERT_TRUE(file.has_value());
    // The struct count lies at 16 - 8 = 8.
    EXPECT_EQ(Le32(*file, 8), 2u);
    // Struct 1's offset is the 8-byte table plus struct 0's 8-byte record: 16.
    EXPECT_EQ(Le32(*file, 16 + 4), 16u);
    // Struct 1 at 16 + 16 = 32 holds hash 7 and member count 0, and nothing else.
    EXPECT_EQ(std::vector<std::uint8_t>(file->begin() + 32, file->begin() + 40),
              (std::vector<std::uint8_t>{7, 0, 0, 0, 0, 0, 0, 0}));
    // Another section line would make a struct that the text does not number.
    EXPECT_FALSE(
        RebuildFromText(header, "\r\n[STRUCT0000]\r\nHash = 1\r\n\r\n[OTHER]\r\nHash = 7\r\n", messages));
    // messages is kept from the call above, so back() is this call's last message.
    EXPECT_EQ(messages.back(),
              "Error: p.txt, [STRUCT0000]: \"[OTHER]\" is no [STRUCT0001] line, which the next struct needs "
              "(structs are numbered 0, 1, 2, ... in order). The XFS stays as it was.\n");
}

// The read-back before a rebuilt file replaces the old one: the reader's header and struct
// definitions, compared with the text's, and a walk of the value block.
TEST(XfsReadBack, FindsAFileTheReaderRefusesOrReadsOtherwise) {
    XfsMessages messages;
    const std::optional<XfsRebuilt> good = RebuildXfs(
        "XFS (v1)\r\nversion = 15\r\ntype = 0\r\nint1 = 0\r\nstructCount = 1\r\n\r\n[STRUCT0000]\r\n"
        "Hash = 1\r\nName = v; Type = u32; unknown = 0; Size = 4\r\n",
        "<class name=\"XFS\" type=\"1\"><u32 name=\"v\" value=\"7\"/></class>", "p", messages);
    ASSERT_TRUE(good.has_value());
    // A faithful rebuild reads back without a fault, so the result is an empty optional.
    EXPECT_FALSE(XfsReadBackFault(*good));
    // Each variant changes its own copy of the good result, so only one fault is present at a
    // time.
    XfsRebuilt other_struct = *good;
    // The text's definitions now differ from what the rebuilt bytes hold.
    other_struct.definitions.structs[0].members[0].Size = 5;
    EXPECT_EQ(XfsReadBackFault(other_struct),
              std::optional<std::string>("[STRUCT0000] reads back with other values"));
    XfsRebuilt unknown_version = *good;
    // head holds the header bytes, and byte 4 starts the version field.
    unknown_version.head[4] = 7;
    EXPECT_EQ(XfsReadBackFault(unknown_version),
              std::optional<std::string>("Unrecognized XFS version 7 in file rebuilt"));
    XfsRebuilt cut_values = *good;
    // The value block holds 8 bytes before the count at 8, then the u32 at 12. Cutting 2 bytes
    // leaves the u32 only 2 of its 4 bytes.
    cut_values.values.resize(cut_values.values.size() - 2);
    EXPECT_EQ(XfsReadBackFault(cut_values),
              std::optional<std::string>(
                  "XFS file rebuilt is damaged: the values run past the end of the file at position 12"));
}

TEST(XfsRebuildText, MessagesOfTheText) {
    struct Case {
        std::string text;
        XfsMessages messages;
        bool read;
    };
    // rest is a valid header with one empty struct. The cases append member lines to it or use a
    // header of their own.
    const std::string rest =
        "\r\nversion = 15\r\ntype = 0\r\nint1 = 0\r\nstructCount = 1\r\n\r\n[STRUCT0000]\r\nHash = 1\r\n";
    // The ending shared by every message that refuses the text.
    const std::string stays = ". The XFS stays as it was.\n";
    const std::string not_read =
        " is no XFS version that tessary reads (6, 15 or 265), so the XFS could not be "
        "extracted again" +
        stays;
    // The magic check keeps case, so "xfs" is refused, while a bad or zero number in "(v..)" only
    // warns and reads on as version 1. Version 7 adds a warning before its error and version 9
    // does not. The ranges in the messages show each field's width: version and short1 16 bits,
    // Hash 32, unknown 8, each taking signed and unsigned values.
    const std::vector<Case> cases = {
        {"xfs (v1)" + rest, {"Magic is not as expected in p.txt\n"}, false},
        {"XFS (x1)" + rest, {"Failed to acquire version number for p.txt. Assuming version 1.\n"}, true},
        {"XFS (v0)" + rest, {"Failed to acquire version number for p.txt. Assuming version 1.\n"}, true},
        {"XFS (v2)" + rest, {}, true},
        {"XFS (v1)" + rest + "Name = a; Type = bogus\r\n",
         {"Error: Could not identify XFS var type bogus\n",
          "Error: p.txt, [STRUCT0000], member a: Type = bogus names no XFS type" + stays},
         false},
        // Versions that no XFS reader of the tool takes: the file could not be extracted again.
        {"XFS (v1)\r\nversion = 7\r\n",
         {"Warning: Unfamiliar XFS version. Assuming v15 size.\n", "Error: p.txt: version = 7" + not_read},
         false},
        {"XFS (v1)\r\nversion = 9\r\n", {"Error: p.txt: version = 9" + not_read}, false},
        {"XFS (v1)\r\nversoin = 15\r\n",
         {"Error: p.txt: \"versoin\" names no line of the header" + stays},
         false},
        {"XFS (v1)\r\ntype = 0\r\n",
         {"Error: p.txt: it has no version line (6, 15 or 265), so the XFS could not be extracted again" +
          stays},
         false},
        // Values that the header, the struct records or the member records cannot hold.
        {"XFS (v1)\r\nversion = 6\r\nint1 = 4\r\n",
         {"Error: p.txt: int1 would be lost: version 6 has no int1" + stays},
         false},
        {"XFS (v1)\r\nversion = 265\r\nint2 = 4\r\n",
         {"Error: p.txt: int2 would be lost: version 265 has no int2" + stays},
         false},
        {"XFS (v1)" + rest + "int1 = 3\r\n",
         {"Error: p.txt: int1 of [STRUCT0000] would be lost: only version 265 keeps a struct's int1" + stays},
         false},
        {"XFS (v1)\r\nversion = 65536\r\n",
         {"Error: p.txt: version = 65536 is more than its field holds (-32768 to 65535)" + stays},
         false},
        {"XFS (v1)" + rest.substr(0, rest.find("Hash")) + "Hash = 4294967296\r\n",
         {"Error: p.txt, [STRUCT0000]: Hash = 4294967296 is more than its field holds (-2147483648 to "
          "4294967295)" +
          stays},
         false},
        {"XFS (v1)" + rest + "Name = n; Type = u8; unknown = 300\r\n",
         {"Error: p.txt, [STRUCT0000], member n: unknown = 300 is more than its field holds (-128 to 255)" +
          stays},
         false},
        {"XFS (v1)" + rest + "Name = n; Type = u8; Size = four\r\n",
         {"Error: p.txt, [STRUCT0000], member n: Size = four is no number" + stays},
         false},
        {"XFS (v1)" + rest + "Name = n; Type = u8; short1 = 65537\r\n",
         {"Error: p.txt, [STRUCT0000], member n: short1 = 65537 is more than its field holds (-32768 to "
          "65535)" +
          stays},
         false},
    };
    // Each case gets fresh definitions and messages, so the messages must match exactly and in
    // order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XfsDefinitions definitions;
        XfsMessages messages;
        // read tells whether ReadXfsText accepted the text, and an accepted text may still leave a
        // warning.
        EXPECT_EQ(ReadXfsText(c.text, "p.txt", definitions, messages), c.read);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(XfsRebuildText, MemberFieldsAndKeysInAnyCase) {
    XfsDefinitions definitions;
    XfsMessages messages;
    // Keys match in any case, and negative values are stored as their unsigned bit patterns.
    ASSERT_TRUE(
        ReadXfsText("XFS (v1)\r\nVERSION = 265\r\nint1 = 4294967295\r\nTYPE = 0\r\nstructcount = 1\r\n\r\n"
                    "[STRUCT0000]\r\n"
                    "hash = -1\r\nINT1 = 3\r\n"
                    "name = n; type = STRING; unknown = -1; size = 4294967295; int1 = 1; int2 = 2; "
                    "int3 = 3; short1 = 65535\r\n",
                    "p.txt", definitions, messages));
    EXPECT_EQ(definitions.header.version, 265);
    // 4294967295 fills int1 exactly.
    EXPECT_EQ(definitions.header.int1, 0xFFFFFFFFu);
    ASSERT_EQ(definitions.structs.size(), 1u);
    const XfsStructRecord& s = definitions.structs[0];
    // hash = -1 becomes 0xFFFFFFFF.
    EXPECT_EQ(s.hash, 0xFFFFFFFFu);
    EXPECT_EQ(s.int1, 3u);
    ASSERT_EQ(s.members.size(), 1u);
    const XfsMemberRecord& m = s.members[0];
    EXPECT_EQ(m.name, "n");
    // STRING in capitals still names the string type, number 14.
    EXPECT_EQ(m.type, 14);
    // unknown = -1 becomes 255 in the 8-bit field, within the -128 to 255 range shown in the
    // messages test.
    EXPECT_EQ(m.unknown, 255);
    EXPECT_EQ(m.Size, 0xFFFFFFFFu);
    // int1, int2 and int3 hold 1, 2 and 3.
    EXPECT_EQ(m.int1 + m.int2 + m.int3, 6u);
    EXPECT_EQ(m.short1, 65535);
}

TEST(XfsRebuildXml, XmlThatCannotBeReadIsReportedWithItsPosition) {
    const std::string text =
        "XFS (v1)\r\nversion = 15\r\ntype = 0\r\nint1 = 0\r\nstructCount = 1\r\n\r\n[STRUCT0000]\r\n"
        "Hash = 1\r\nName = v; Type = u32; unknown = 0; Size = 4\r\n";
    struct Case {
        std::string xml;
        std::string message;  // "ok", an "Error: " line of the rebuild, or where the XML cannot be read
    };
    const std::string root = "<?xml version=\"1.0\"?>\r\n<class name=\"XFS\" type=\"1\">\r\n";
    // In the first case, column 22 is the opening quote of a value that never closes: u32 and its
    // blank take 3 to 6, name="v" 7 to 14, the blank 15, value 16 to 20 and = 21. A u32 with only
    // a name is accepted. In the array cases, the missing element is named v[2], while a surplus
    // element is reported at v itself.
    const std::vector<Case> cases = {
        {root + "\t<u32 name=\"v\" value=\"7", "line 3, column 22: an attribute value is not closed"},
        {root + "\t<u32 name=\"v\" value=\"7\"", "line 3, column 2: the tag is not closed"},
        {root + "\t<u32 name=\"v\" value", "line 3, column 21: the attribute value has no value"},
        {root + "\t<u32 name=\"v\" value=7/>",
         "line 3, column 22: the value of the attribute value is not quoted"},
        {root + "\t<u32 name=\"v\" <u8/>", "line 3, column 16: an attribute name is expected"},
        {root + "<!-- open comment", "line 3, column 1: the tag is not closed"},
        {root, "Error: p.xml, element v: the XML ends before its element. The XFS stays as it was.\n"},
        {"", "Error: p.xml: there is no root element with a name and a type. The XFS stays as it was.\n"},
        {"<class name=\"XFS\" type=\"2\"><u32 name=\"v\" value=\"1\"/>",
         "Error: p.xml: the root's type 2 is not that of the first struct (1). The XFS stays as it was.\n"},
        {root + "\t<s32 name=\"v\" value=\"1\"/>",
         "Error: p.xml, element v: a <s32> element where the member is of type u32. The XFS stays as it "
         "was.\n"},
        {root + "\t<u32 name=\"v\"/>\r\n</class>", "ok"},
        {root + "\t<u32 name=\"v\" value=\"1\"></u32>\r\n</class>\r\n<!-- end -->\r\n", "ok"},
        {root + "\t<array name=\"v\" type=\"u32\" count=\"2\"><u32 value=\"1\"/><!-- x --><u32 value=\"2\"/>"
                "</array>\r\n</class>",
         "ok"},
        {root + "\t<array name=\"v\" type=\"u32\" count=\"3\"><u32 value=\"1\"/><u32 value=\"2\"/>",
         "Error: p.xml, element v[2]: count=\"3\" but 2 elements. The XFS stays as it was.\n"},
        {root + "\t<array name=\"v\" type=\"u32\" count=\"1\"><u32 value=\"1\"/><u32 value=\"2\"/></array>",
         "Error: p.xml, element v: count=\"1\" but 2 elements. The XFS stays as it was.\n"},
        {root + "\t<u32 name=\"v\" value=\"1\"/><u32 name=\"w\" value=\"2\"/>",
         "Error: p.xml: more elements than the first struct has members (<u32>). The XFS stays as it was.\n"},
        {root + "\t<u32 name=\"v\" value=\"1\"></s32>",
         "Error: p.xml, element v: </s32> closes <u32>. The XFS stays as it was.\n"},
        {root + "\t<array name=\"v\" type=\"u32\"><u32 value=\"1\"/>",
         "Error: XML key value count wrong.\nError: p.xml, element v: the array has no count. The XFS stays "
         "as it was.\n"},
        {root + "\t<u32 name=\"v\" x=\"1\"/>",
         "Error: XML key value count wrong.\nError: p.xml, element v: it has no value attribute. The XFS "
         "stays "
         "as it was.\n"},
        {root + "\t<u32 name=\"v\" value=\"1\" x=\"1\"/>",
         "Error: p.xml, element v: x=\"1\" is no attribute of a u32 value. The XFS stays as it was.\n"},
        {root + "\t<u32 value=\"1\" name=\"v\"/></class>", "ok"},
        // What XML does not allow, and what no value could hold, is named with its line.
        {root + "\t<u32 name=\"v\" value=\"1\"/>\r\n",
         "Error: p.xml: <class> of line 2 is not closed: the XML ends before its </class>. The XFS "
         "stays as it was.\n"},
        {root + "\t<array name=\"v\" type=\"u32\" count=\"1\">\r\n\t\t<u32 value=\"1\"/>\r\n</class>",
         "Error: p.xml, element v: </class> of line 5 closes <array> of line 3. The XFS stays as it was.\n"},
        {root + "\t<array name=\"v\" type=\"u32\" count=\"1\"><u32 value=\"1\"/>",
         "Error: p.xml, element v: <array> of line 3 is not closed: the XML ends before its </array>. "
         "The XFS stays as it was.\n"},
        {root + "\t<u32 name=\"v\" value=\"1\"/>\r\n</class>\r\n</array>\r\n",
         "Error: p.xml: </array> of line 5 closes no element: the root element ends before it. The XFS "
         "stays as it was.\n"},
        {root + "\t<u32 name=\"v\" value=\"1\"/>\r\n</class>\r\n<u32 name=\"v\" value=\"2\"/>",
         "Error: p.xml: <u32> of line 5 stands after the end of the root element. The XFS stays as "
         "it was.\n"},
        {root + "\t<u32 name=\"v\" value=\"1\"/>\r\n" + std::string(1, '\0') + "</class>",
         "line 4, column 1: a zero byte stands between the tags, where XML allows only blanks and "
         "line breaks"},
        // A zero byte in a name would cut it short, in the messages too.
        {"<?xml version=\"1.0\"?>\r\n<class na" + std::string(1, '\0') +
             "me=\"XFS\" type=\"1\">\r\n\t<u32 name=\"v\" value=\"1\"/>\r\n</class>",
         "line 2, column 10: a zero byte stands inside the tag"},
        {root + "\t<u32 na" + std::string(1, '\0') + "me=\"v\" value=\"1\"/>\r\n</class>",
         "line 3, column 9: a zero byte stands inside the tag"},
        {root + "\t<u3" + std::string(1, '\0') + "2 name=\"v\" value=\"1\"/>\r\n</class>",
         "line 3, column 5: a zero byte stands inside the tag"},
        {root + "\t<u32 name=\"v\" value=\"1\"/>\r\n</cla" + std::string(1, '\0') + "ss>",
         "line 4, column 6: a zero byte stands inside the tag"},
        {root + "\t<u32 name=\"v\" " + std::string(1, '\0') + " value=\"1\"/>\r\n</class>",
         "line 3, column 16: a zero byte stands inside the tag"},
        {root + "\t<u32 name=\"v\" value=\"1\"/>\r\n\t7 </class>",
         "line 4, column 2: \"7\" stands between the tags, where only blanks and line breaks belong "
         "(values are attributes)"},
        {root + "\t<u32 name=\"v\" value=\"1\"/>\r\n</class x>",
         "line 4, column 9: a closing tag holds more than its name"},
        {root + "\t<u32 name=\"v\" value=\"&#0;1\"/>\r\n</class>",
         "line 3, column 23: \"&#0;\" is no character"},
        {"\xEF\xBB\xBF<!DOCTYPE x [ <!ENTITY e SYSTEM \"/etc/passwd\"> <!-- ] --> ]>\r\n" + root +
             "\t<u32 name=\"v\" value=\"1\"/>\r\n</class>",
         "ok"},
        {root + "\t<u32 value=\"1\"/>",
         "Error: p.xml, element v: the <u32> element has no name. The XFS stays as it was.\n"},
    };
    // Every case rebuilds the same one-member text, and a file is made only in the "ok" cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        XfsMessages messages;
        const auto file = RebuildXfs(text, c.xml, "p", messages);
        EXPECT_EQ(file.has_value(), c.message == "ok");
        if (c.message == "ok") continue;
        // The rebuild's messages are joined and compared whole, so a case with two lines, such as
        // the array without a count, must match both in order.
        if (c.message.rfind("Error", 0) == 0) {
            std::string said;
            for (const std::string& message : messages) said += message;
            EXPECT_EQ(said, c.message);
        } else {
            EXPECT_EQ(messages,
                      XfsMessages{"Error: Couldn't read the XML file p.xml at " + c.message + ".\n"});
        }
    }
}

TEST(XmlText, ReferencesAreDecodedAndOthersRefused) {
    // A single-quoted value, blanks around =, and a line break before /> are all accepted.
    XmlTagReader reader("<a v='&lt;&#233;&#x41;&amp;amp;&#1;' w = \"x\"\n/>");
    XmlTag tag;
    ASSERT_TRUE(reader.ReadNextXmlTag(tag));
    ASSERT_EQ(tag.attributes.size(), 2u);
    EXPECT_EQ(tag.name, "a");
    // &lt; and the decimal and hex character numbers are decoded, é as its two UTF-8 bytes.
    // &amp;amp; is decoded once, to &amp;, and &#1; gives byte 1, unlike &#0;.
    EXPECT_EQ(tag.attributes[0].value(),
              "<\xC3\xA9"
              "A&amp;\x01");
    EXPECT_EQ(tag.attributes[1].name, "w");
    // The second read finds no tag, and the empty error tells this end apart from a failure.
    EXPECT_FALSE(reader.ReadNextXmlTag(tag));
    EXPECT_TRUE(reader.error().empty());

    // Each value sits after <a v=", which takes columns 1 to 6, so the & of a&bogus; lies at
    // column 8. D800 and anything above 10FFFF are refused as no character, and 12a as no number.
    const struct {
        const char* value;
        const char* error;
    } refused[] = {
        {"a&bogus;",
         "line 1, column 8: \"&bogus;\" is no reference that XML knows (&amp;, &lt;, &gt;, &quot;, "
         "&apos; or a character number); entities are not read"},
        {"R&D", "line 1, column 8: \"&\" begins no reference (XML writes \"&\" as &amp;)"},
        {"&#0;", "line 1, column 7: \"&#0;\" is no character"},
        {"&#xD800;", "line 1, column 7: \"&#xD800;\" is no character"},
        {"&#x110000;", "line 1, column 7: \"&#x110000;\" is no character"},
        {"&#12a;", "line 1, column 7: \"&#12a;\" is no character number"},
        {"a<b", "line 1, column 8: an attribute value holds \"<\", which XML writes as &lt;"},
        {"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv<",  // past the reader's short walk
         "line 1, column 47: an attribute value holds \"<\", which XML writes as &lt;"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.value);
        const std::string xml = std::string("<a v=\"") + r.value + "\"/>";
        // Each value gets its own reader, so no error carries over.
        XmlTagReader bad(xml);
        EXPECT_FALSE(bad.ReadNextXmlTag(tag));
        EXPECT_EQ(bad.error(), r.error);
    }
}

// Gaps between tags and attribute values of every length around the reader's short walk, with a
// reference before, at and after its end: each is found and decoded as in a short one.
TEST(XmlText, LongGapsAndValuesReadAsShortOnes) {
    // The lengths lie at and around 32 and 64. The reference stands at the start, middle, last
    // character and end, which for length 0 all coincide.
    for (const std::size_t length : {0, 1, 30, 31, 32, 33, 34, 63, 64, 65, 200}) {
        for (const std::size_t reference_at :
             {std::size_t{0}, length / 2, length > 0 ? length - 1 : 0, length}) {
            SCOPED_TRACE(std::to_string(length) + " " + std::to_string(reference_at));
            std::string value(length, 'v');
            std::string expected = value;
            // The &amp; inserted into the value decodes to a single & at the same place.
            value.insert(reference_at, "&amp;");
            expected.insert(reference_at, "&");
            const std::string gap(length, ' ');
            // The gap stands before, between and after the two tags, and the second value uses
            // single quotes.
            const std::string xml = gap + "<a x=\"" + value + "\"/>" + gap + "<b y='" + value + "'/>" + gap;
            XmlTagReader reader(xml);
            XmlTag tag;
            ASSERT_TRUE(reader.ReadNextXmlTag(tag));
            EXPECT_EQ(tag.name, "a");
            ASSERT_EQ(tag.attributes.size(), 1u);
            EXPECT_EQ(tag.attributes[0].value(), expected);
            ASSERT_TRUE(reader.ReadNextXmlTag(tag));
            EXPECT_EQ(tag.name, "b");
            ASSERT_EQ(tag.attributes.size(), 1u);
            EXPECT_EQ(tag.attributes[0].value(), expected);
            // Only blanks remain after the second tag, so no third tag is found and no error is
            // set.
            EXPECT_FALSE(reader.ReadNextXmlTag(tag));
            EXPECT_TRUE(reader.error().empty());

            const std::string unclosed_xml = "<a x=\"" + value;
            XmlTagReader unclosed(unclosed_xml);
            EXPECT_FALSE(unclosed.ReadNextXmlTag(tag));
            // For every length, the error names column 6, where the opening quote after x= stands.
            EXPECT_EQ(unclosed.error(), "line 1, column 6: an attribute value is not closed");
        }
    }
}

}  // namespace
