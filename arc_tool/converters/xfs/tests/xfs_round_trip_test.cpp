// XFS files to text and XML and back: the rebuilt file is the same bytes.
#include <gtest/gtest.h>

#include <regex>

#include "arc_tool/converters/xfs/tests/xfs_test_files.h"
#include "arc_tool/converters/xfs/xfs_reader.h"
#include "arc_tool/converters/xfs/xfs_rebuild.h"
#include "arc_tool/converters/xfs/xfs_xml_writer.h"

namespace {

using namespace xfs_test;

// Holds one file turned into its two side texts. When the read fails, status stays kFailed and
// text and xml stay empty, so a test can tell a failed read from a failed XML write.
struct SideTexts {
    bool read = false;
    XfsXmlStatus status = XfsXmlStatus::kFailed;
    std::string text, xml;
    XfsMessages messages;
};

// Reads the definitions first and returns at once if that fails. Otherwise the text comes from the
// definitions alone, while the XML also needs the raw bytes for the values; "x" is the name both
// use in their messages.
SideTexts ToSideTexts(const std::vector<std::uint8_t>& data, bool wide = false) {
    SideTexts out;
    XfsDefinitions definitions;
    out.read = ReadXfsDefinitions(data, wide, "x", definitions, out.messages);
    if (!out.read) return out;
    out.text = XfsText(definitions);
    out.status = WriteXfsXml(definitions, data, wide, "x", out.xml, out.messages);
    return out;
}

// Rebuilds under the path "p", which is why failure messages begin with "Error: p.xml, ". Messages
// go to a throwaway list when the caller passes none, and Joined gives nullopt when the rebuild
// fails.
std::optional<std::vector<std::uint8_t>> Rebuild(const std::string& text, const std::string& xml,
                                                 XfsMessages* messages = nullptr) {
    XfsMessages local;
    return Joined(RebuildXfs(text, xml, "p", messages ? *messages : local));
}

TEST(XfsRoundTrip, EveryVersionRebuildsTheSameBytes) {
    // The three versions cover each header Build writes: 6 has neither header int, 15 has int1 and
    // int2, and 265 has int1 plus an int1 in every struct record.
    for (const std::uint16_t version : {6, 15, 265}) {
        SCOPED_TRACE(version);
        const std::vector<std::uint8_t> original = Build(RichFile(version));
        const SideTexts side = ToSideTexts(original);
        ASSERT_TRUE(side.read);
        ASSERT_EQ(side.status, XfsXmlStatus::kWritten);
        EXPECT_TRUE(side.messages.empty());
        XfsMessages messages;
        const auto rebuilt = Rebuild(side.text, side.xml, &messages);
        ASSERT_TRUE(rebuilt.has_value()) << side.xml;
        EXPECT_TRUE(messages.empty());
        // Byte equality covers header, tables, names, padding and values alike.
        EXPECT_EQ(*rebuilt, original);
    }
}

TEST(XfsRoundTrip, WideLayoutIsReadAndRebuiltNarrow) {
    for (const std::uint16_t version : {6, 15, 265}) {
        SCOPED_TRACE(version);
        // Here both the tables and the value block's size fields are 8 bytes wide, so the reader
        // must be told the layout by the last argument.
        const SideTexts wide = ToSideTexts(Build(RichFile(version, true), true), true);
        ASSERT_TRUE(wide.read);
        ASSERT_EQ(wide.status, XfsXmlStatus::kWritten) << (wide.messages.empty() ? "" : wide.messages[0]);
        const std::vector<std::uint8_t> narrow = Build(RichFile(version));
        // The layout leaves no trace in the XML. Rebuild takes no layout flag, so the wide file
        // comes back in the narrow layout.
        EXPECT_EQ(wide.xml, ToSideTexts(narrow).xml);
        EXPECT_EQ(Rebuild(wide.text, wide.xml), narrow);
    }
}

TEST(XfsRoundTrip, WideOffsetTableHoldsEightBytesPerStruct) {
    File file;
    // Version 15 by default, so the header is 24 bytes. Each record with no members is an 8-byte
    // hash and an 8-byte count, 16 bytes.
    file.structs = {{1, 0, {}}, {2, 0, {}}};
    // The value block is wide too, so the root's size field is 8 bytes.
    file.values = Values(true).Root([](Values&) {}).data;
    const std::vector<std::uint8_t> data = Build(file, true);
    // Offsets 16 and 32 after the 24-byte header: two 8-byte entries, then 16-byte records.
    EXPECT_EQ(data[24], 16);
    // The second offset is 16 for the table plus 16 for the first record.
    EXPECT_EQ(data[32], 32);
    const SideTexts side = ToSideTexts(data, true);
    ASSERT_TRUE(side.read);
    // The second struct shows hash 2 under its own number, so the reader stepped over the first
    // 16-byte record.
    EXPECT_NE(side.text.find("[STRUCT0001]\r\nHash = 2"), std::string::npos);
}

// A small file whose side texts are known to the byte.
File ExampleFile() {
    File file;
    file.version = 6;
    file.type = 2;
    // Hash 0x80000001 appears as -2147483647 in the text, read signed, and as 2147483649 in the
    // XML's type, read unsigned. Member b carries int1 3 and short1 9, the only nonzero extras,
    // which the text lists after Size.
    file.structs = {{0x80000001,
                     0,
                     {{"a", kU32, 0, 4},
                      {"b", kF32, 0, 4, 3, 0, 0, 9},
                      {"c", kVector3, 0, 16},
                      {"d", kU64, 0, 8},
                      {"e", kClassRef, 0, 4}}},
                    {5, 0, {}}};
    file.values = Values()
                      .Root([](Values& v) {
                          // Each member's value starts with a u32 count. a has 0, so its element
                          // has no value; b has 3, so it becomes an array of three floats.
                          v.U32(0);
                          v.U32(3).F32(1.5f).F32(-2.0f).F32(0.25f);
                          // The vector3's fourth float is 0 and does not appear in the XML, so the
                          // rebuild must write it back as 0.
                          v.U32(1).F32(1).F32(2).F32(3).F32(0);
                          // (1 << 32) + 5 = 4294967301, the value the XML shows for d.
                          v.U32(1).U64((1ull << 32) + 5);
                          // The no-object marker FE FF 00 00 shows in the XML as type="0".
                          v.U32(1).NoObject();
                      })
                      .data;
    return file;
}

TEST(XfsRoundTrip, ExampleTextAndXmlAreExact) {
    const std::vector<std::uint8_t> original = Build(ExampleFile());
    const SideTexts side = ToSideTexts(original);
    ASSERT_EQ(side.status, XfsXmlStatus::kWritten);
    // 16-byte header; offsets 8, records 128 + 8, names "a".."e" 10 bytes: data at 156, padded to 156.
    EXPECT_EQ(side.text,
              "XFS (v1)\r\n"
              "version = 6\r\n"
              "type = 2\r\n"
              "int1 = 0\r\n"
              "structCount = 2\r\n"
              "startOffset = 172\r\n"
              "\r\n"
              "[STRUCT0000]\r\n"
              "Hash = -2147483647\r\n"
              "Name = a; Type = u32; unknown = 0; Size = 4\r\n"
              "Name = b; Type = f32; unknown = 0; Size = 4; int1 = 3; short1 = 9\r\n"
              "Name = c; Type = vector3; unknown = 0; Size = 16\r\n"
              "Name = d; Type = u64; unknown = 0; Size = 8\r\n"
              "Name = e; Type = classref; unknown = 0; Size = 4\r\n"
              "\r\n"
              "[STRUCT0001]\r\n"
              "Hash = 5\r\n");
    // One element per member in the root struct's order, each with the member's name, a tab per
    // nesting level and CRLF line ends; floats carry ten decimals.
    EXPECT_EQ(side.xml,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<class name=\"XFS\" type=\"2147483649\">\r\n"
              "\t<u32 name=\"a\"/>\r\n"
              "\t<array name=\"b\" type=\"f32\" count=\"3\">\r\n"
              "\t\t<f32 value=\"1.5000000000\"/>\r\n"
              "\t\t<f32 value=\"-2.0000000000\"/>\r\n"
              "\t\t<f32 value=\"0.2500000000\"/>\r\n"
              "\t</array>\r\n"
              "\t<vector3 name=\"c\" x=\"1.0000000000\" y=\"2.0000000000\" z=\"3.0000000000\"/>\r\n"
              "\t<u64 name=\"d\" value=\"4294967301\"/>\r\n"
              "\t<classref name=\"e\" type=\"0\"/>\r\n"
              "</class>\r\n");
    const auto rebuilt = Rebuild(side.text, side.xml);
    ASSERT_TRUE(rebuilt.has_value());
    EXPECT_EQ(*rebuilt, original);
    // Count 0 is four zero bytes; the classref without object is FE FF 00 00.
    const std::vector<std::uint8_t> tail(rebuilt->end() - 8, rebuilt->end());
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{1, 0, 0, 0, 0xFE, 0xFF, 0, 0}));
    // Bytes 8 to 11 of the value block, after the root's u16 1, u16 0 and 4-byte size field, are
    // a's count.
    EXPECT_EQ(std::vector<std::uint8_t>(rebuilt->begin() + 172 + 8, rebuilt->begin() + 172 + 12),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(XfsRoundTrip, VectorWithoutExtraReadsBackAsZeroAndValuesInOtherBasesAreRead) {
    const SideTexts side = ToSideTexts(Build(ExampleFile()));
    std::string xml = side.xml;
    // 12 is the length of the quoted decimal, and 0x100000005 is the same 4294967301 in hex, so
    // the bytes must not change.
    xml.replace(xml.find("\"4294967301\""), 12, "\"0x100000005\"");
    // c still has no fourth value in the XML, so this match also shows it is rebuilt as 0.
    EXPECT_EQ(Rebuild(side.text, xml), Build(ExampleFile()));
}

TEST(XfsRoundTrip, ElementsOutOfOrderAreReported) {
    const SideTexts side = ToSideTexts(Build(ExampleFile()));
    std::string xml = side.xml;
    const std::string d = "\t<u64 name=\"d\" value=\"4294967301\"/>\r\n";
    const std::string e = "\t<classref name=\"e\" type=\"0\"/>\r\n";
    // Replacing the span of d and e with e followed by d swaps the two adjacent lines.
    xml.replace(xml.find(d), d.size() + e.size(), e + d);
    XfsMessages messages;
    // Elements are matched to members by position, so the swap gives one error at d's place and no
    // file.
    EXPECT_FALSE(Rebuild(side.text, xml, &messages).has_value());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(", element d: the element is named \"e\", but the member at its place is d."),
              std::string::npos)
        << messages[0];
}

// What an XML editor may make of the file without changing its meaning: two-blank indents,
// every attribute on its own line, single quotes, a comment.
std::string AsEditorWouldWrite(const std::string& xml) {
    // The comment holds "->", so only the full "-->" may end it. The single-quoted declaration and
    // LF line ends replace the writer's.
    std::string out = "<?xml version='1.0' encoding='utf-8'?>\n<!-- edited -> by hand -->\n";
    // Skips the writer's declaration line, which the new header replaces; each line must end in
    // CRLF, as the writer's do.
    std::size_t at = xml.find("\r\n") + 2;
    while (at < xml.size()) {
        const std::size_t end = xml.find("\r\n", at);
        std::string line = xml.substr(at, end - at);
        at = end + 2;
        const std::size_t tabs = line.find_first_not_of('\t');
        std::string indent(tabs * 2, ' ');
        line = line.substr(tabs);
        // Apostrophes inside values become &apos; first. After the next step the only apostrophes
        // left are the quotes around values, so the "' " split below cannot break inside a value.
        line = std::regex_replace(line, std::regex("'"), "&apos;");
        line = std::regex_replace(line, std::regex("\"([^\"]*)\""), "'$1'");
        // The first attribute moves to its own line, four blanks deeper than the tag. Closing tags
        // such as </class> have no blank and stay as they are.
        line = std::regex_replace(line, std::regex("^(<[a-z0-9_]+) "), "$1\n" + indent + "    ");
        line = std::regex_replace(line, std::regex("' "), "'\n" + indent + "    ");
        // Only self-closing tags change; an array's opening tag ends in ">" and keeps it.
        line = std::regex_replace(line, std::regex("/>$"), "\n" + indent + "/>");
        out += indent + line + "\n";
    }
    return out;
}

TEST(XfsRoundTrip, XmlReformattedByAnEditorRebuildsTheSameBytes) {
    const std::vector<std::uint8_t> original = Build(RichFile(265));
    const SideTexts side = ToSideTexts(original);
    const std::string edited = AsEditorWouldWrite(side.xml);
    ASSERT_NE(edited, side.xml);
    // The u32 line traced: its tab becomes two blanks, each attribute sits on its own line six
    // blanks in, and "/>" stands alone at two blanks.
    ASSERT_NE(edited.find("\n  <u32\n      name='u32'\n      value='4000000000'\n  />\n"), std::string::npos)
        << edited;
    EXPECT_EQ(Rebuild(side.text, edited), original);
}

TEST(XfsRoundTrip, TextsWithMarkupCharactersReadBackUnchanged) {
    // Holds every character the XML writer must escape, plus apostrophes, which stay raw between
    // double quotes.
    const std::string tricky = "say \"hi\" <b> & 'bye'\r\n\tx";
    File file;
    // q is a kFloat3x4 member whose value is a byte 1 and then the text, in the same shape
    // RichFile writes for strs.
    file.structs = {{9, 0, {{"s", kString}, {"q", kFloat3x4}}}};
    file.values = Values()
                      .Root([&](Values& v) {
                          v.U32(1).Text(tricky);
                          v.U32(1).U8(1).Text(tricky);
                      })
                      .data;
    const std::vector<std::uint8_t> original = Build(file);
    const SideTexts side = ToSideTexts(original);
    // Quotes, angle brackets and the ampersand become entities, CR, LF and tab become character
    // references, and the apostrophes stay raw.
    EXPECT_NE(side.xml.find("value=\"say &quot;hi&quot; &lt;b&gt; &amp; 'bye'&#13;&#10;&#9;x\""),
              std::string::npos);
    EXPECT_EQ(Rebuild(side.text, side.xml), original);
    // The editor form turns the apostrophes into &apos; inside single quotes, which the rebuild
    // must read back as apostrophes.
    EXPECT_EQ(Rebuild(side.text, AsEditorWouldWrite(side.xml)), original);
}

TEST(XfsRoundTrip, EditedValuesAreEncodedByType) {
    const SideTexts side = ToSideTexts(Build(RichFile(15)));
    // Value positions traced: flag's count is at 8 and its byte at 12, u8's count at 13 and byte
    // at 17, u16's count at 18 and value at 22. The edits check that FALSE is read in any case, 0x
    // prefixes are hex, a leading 0 stays decimal (010 is 10) and blanks around a number are
    // ignored.
    struct Edit {
        std::string from, to;
        std::size_t offset_in_values;  // where the edited value starts in the value block
        std::vector<std::uint8_t> bytes;
    };
    // Value block offsets: root prefix 8, then per member a count of 4 and the value.
    const std::vector<Edit> edits = {
        {"<bool name=\"flag\" value=\"true\"", "<bool name=\"flag\" value=\"FALSE\"", 12, {0}},
        {"<bool name=\"flag\" value=\"true\"", "<bool name=\"flag\" value=\"0x1\"", 12, {1}},
        {"<u8 name=\"u8\" value=\"200\"", "<u8 name=\"u8\" value=\"0xFF\"", 17, {0xFF}},
        {"<u8 name=\"u8\" value=\"200\"", "<u8 name=\"u8\" value=\"010\"", 17, {10}},
        {"<u16 name=\"u16\" value=\"60000\"", "<u16 name=\"u16\" value=\" 65535 \"", 22, {0xFF, 0xFF}},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.to);
        std::string xml = side.xml;
        ASSERT_NE(xml.find(edit.from), std::string::npos);
        xml.replace(xml.find(edit.from), edit.from.size(), edit.to);
        const auto rebuilt = Rebuild(side.text, xml);
        ASSERT_TRUE(rebuilt.has_value());
        // The values come last and each edit keeps its value's width. The value block therefore
        // starts its original size before the end.
        const std::size_t data_start = rebuilt->size() - RichFile(15).values.size();
        EXPECT_EQ(std::vector<std::uint8_t>(
                      rebuilt->begin() + data_start + edit.offset_in_values,
                      rebuilt->begin() + data_start + edit.offset_in_values + edit.bytes.size()),
                  edit.bytes);
    }
}

// An XML value that its member's type cannot hold as it is written fails the rebuild with the
// element and the value, never a file with another value.
TEST(XfsRoundTrip, XmlValuesTheFileCannotHoldFailTheRebuild) {
    const SideTexts side = ToSideTexts(Build(RichFile(15)));
    // Each message is the part expected right after "Error: p.xml, ".
    const struct {
        std::string from, to, message;
    } edits[] = {
        {"<bool name=\"flag\" value=\"true\"", "<bool name=\"flag\" value=\"yes\"",
         "element flag: value=\"yes\" is no bool (true, false, 1 or 0)"},
        {"<u8 name=\"u8\" value=\"200\"", "<u8 name=\"u8\" value=\"0x1FF\"",
         "element u8: value=\"0x1FF\" is more than its field holds (0 to 255)"},
        {"<u16 name=\"u16\" value=\"60000\"", "<u16 name=\"u16\" value=\"-1\"",
         "element u16: value=\"-1\" is less than its field holds (0 to 65535)"},
        {"<u32 name=\"u32\" value=\"4000000000\"", "<u32 name=\"u32\" value=\"4294967296\"",
         "element u32: value=\"4294967296\" is more than its field holds (0 to 4294967295)"},
        {"<u32 name=\"u32\" value=\"4000000000\"", "<u32 name=\"u32\" value=\"abc\"",
         "element u32: value=\"abc\" is no number"},
        {"<s8 name=\"s8\" value=\"-100\"", "<s8 name=\"s8\" value=\"128\"",
         "element s8: value=\"128\" is more than its field holds (-128 to 127)"},
        {"<f32 name=\"f32\" value=\"", "<f32 name=\"f32\" value=\"1.5x\" old=\"",
         "element f32: value=\"1.5x\" is no number"},
        {"<f32 name=\"f32\" value=\"", "<f32 name=\"f32\" value=\"1e39\" old=\"",
         "element f32: value=\"1e39\" is too large for a 32-bit float"},
        {"<string name=\"text\" value=\"", "<string name=\"text\" value=\"a" + std::string(1, '\0') + "b",
         "element text: value=\"a?b"},
        {"<array name=\"list\" type=\"u32\" count=\"", "<array name=\"list\" type=\"u32\" count=\"x",
         "element list: count=\"x"},
    };
    // The f32 edits keep the old value as an attribute named old, so the element stays
    // well-formed; 1e39 is past the largest 32-bit float. The string and count edits only prefix
    // the old value, so their messages are matched only up to the inserted part, where the NUL
    // shows as ?.
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.to);
        std::string xml = side.xml;
        ASSERT_NE(xml.find(edit.from), std::string::npos);
        xml.replace(xml.find(edit.from), edit.from.size(), edit.to);
        XfsMessages messages;
        EXPECT_FALSE(Rebuild(side.text, xml, &messages).has_value());
        ASSERT_FALSE(messages.empty());
        // The last message is taken as the one naming the failure.
        EXPECT_NE(messages.back().find("Error: p.xml, " + edit.message), std::string::npos)
            << messages.back();
    }
}

}  // namespace
