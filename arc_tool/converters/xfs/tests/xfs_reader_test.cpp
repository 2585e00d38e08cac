// Reading XFS files: damaged files, values the XML form cannot show, nesting limits.
#include <gtest/gtest.h>

#include "arc_tool/converters/xfs/tests/xfs_test_files.h"
#include "arc_tool/converters/xfs/xfs_reader.h"
#include "arc_tool/converters/xfs/xfs_rebuild.h"
#include "arc_tool/converters/xfs/xfs_xml_writer.h"

namespace {

using namespace xfs_test;

// Results of Convert. read starts false and status starts at kFailed, so a file that fails to read
// leaves status at kFailed.
struct Outcome {
    bool read = false;
    XfsXmlStatus status = XfsXmlStatus::kFailed;
    XfsMessages messages;
};

// Reads the definitions and, only if that succeeds, writes the XML into a local string that is
// then dropped. Both steps append to the same message list, and stage\x is the file name the
// messages cite.
Outcome Convert(const std::vector<std::uint8_t>& data, bool wide = false) {
    Outcome out;
    XfsDefinitions definitions;
    out.read = ReadXfsDefinitions(data, wide, "stage\\x", definitions, out.messages);
    if (!out.read) return out;
    std::string xml;
    out.status = WriteXfsXml(definitions, data, wide, "stage\\x", xml, out.messages);
    return out;
}

// Version 15, two structs. Absolute positions: header 0..24 (struct count at 16, data offset at
// 20), offsets at 24, struct 0 at 32 (member count at 36, first member record at 40: name
// offset 40, type 44), struct 1 at 112, names at 144, values at 152: root prefix, u32 at 164,
// string "abc" at 172, object reference at 180 with its size field at 184 (9), u8 at 192.
std::vector<std::uint8_t> SmallFile() {
    // Struct 0 holds a u32, a string and an object member. Struct 1 holds one u8 and is reached
    // only through the object in struct 0.
    File file;
    file.structs = {{1, 0, {{"v", kU32}, {"s", kString}, {"o", kClass}}}, {2, 0, {{"w", kU8}}}};
    file.values = Values()
                      .Root([](Values& v) {
                          // Every member is a count followed by that many elements: here the count
                          // 1 lies at 160 and the value 7 at 164.
                          v.U32(1).U32(7);
                          // The string takes 172 up to 176, so the next count lies at 176.
                          v.U32(1).Text("abc");
                          // This is an object of struct 1: its reference lies at 180 and its size
                          // field at 184, followed by the count at 188 and the u8 at 192. The size
                          // counts from its own field to the object's end: 4 + 4 + 1 = 9, which
                          // ends at 193, the file size.
                          v.U32(1).Object(1, 1, [](Values& o) { o.U32(1).U8(5); });
                      })
                      .data;
    return Build(file);
}

// Writes value little-endian over the four bytes starting at at. It does not grow data, so at + 4
// must not exceed the size.
void Store32(std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Checks the positions that the damage cases below write to: 193 bytes in all, with the object
// size 9 at 184.
TEST(XfsReader, SmallFileLayoutIsAsDescribed) {
    const std::vector<std::uint8_t> data = SmallFile();
    ASSERT_EQ(data.size(), 193u);
    EXPECT_EQ(data[184], 9);
    const Outcome outcome = Convert(data);
    EXPECT_TRUE(outcome.read);
    EXPECT_EQ(outcome.status, XfsXmlStatus::kWritten);
}

TEST(XfsReader, DamagedFilesGiveOneErrorNamingTheFile) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // Each case breaks one field of SmallFile. "struct at the end" stores 165, and offsets count
    // from the header's end at 24, so struct 1 starts at 189 with only 4 bytes left. The 900
    // elements of "element count" would need 3600 bytes. An object size of 10 ends at 194, past
    // the file, and a size of 4 covers only the size field.
    const std::vector<Case> cases = {
        {"cut in the version", [](auto& d) { d.resize(5); }, "the header is cut short"},
        {"cut in the header", [](auto& d) { d.resize(20); }, "the header is cut short"},
        {"struct count", [](auto& d) { Store32(d, 16, 0x40000000); }, "the struct offset table runs past"},
        {"struct offset", [](auto& d) { Store32(d, 24, 0xFFFFFFF0); }, "struct 0 lies outside the file"},
        {"struct at the end", [](auto& d) { Store32(d, 28, 193 - 24 - 4); },
         "struct 1 lies outside the file"},
        {"member count", [](auto& d) { Store32(d, 36, 1000000); }, "the members of struct 0 run past"},
        {"name offset", [](auto& d) { Store32(d, 40, 100000); },
         "the name of member 0 of struct 0 lies outside"},
        {"type number", [](auto& d) { d[44] = 200; }, "member v of struct 0 has the type number 200"},
        {"data offset", [](auto& d) { Store32(d, 20, 100000); }, "the value data start outside the file"},
        {"values cut", [](auto& d) { d.resize(190); },
         "the values run past the end of the file at position 188"},
        {"string cut", [](auto& d) { d.resize(174); },
         "the values run past the end of the file at position 172"},
        {"element count", [](auto& d) { Store32(d, 160, 900); }, "the values run past the end of the file"},
        {"object too large", [](auto& d) { Store32(d, 184, 10); }, "the size of the object at position 184"},
        {"object too small", [](auto& d) { Store32(d, 184, 4); }, "the size of the object at position 184"},
    };
    // Each case damages a fresh copy, so no damage carries over to the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> data = SmallFile();
        c.damage(data);
        const Outcome outcome = Convert(data);
        // The reader may find the damage and return false. Otherwise it is found only while the
        // values are walked, and WriteXfsXml returns kDamaged.
        EXPECT_TRUE(!outcome.read || outcome.status == XfsXmlStatus::kDamaged);
        // Exactly one message is expected. The rfind with position 0 matches the prefix only at
        // the start of that message.
        ASSERT_EQ(outcome.messages.size(), 1u);
        EXPECT_EQ(outcome.messages[0].rfind("Error: XFS file stage\\x is damaged: ", 0), 0u)
            << outcome.messages[0];
        EXPECT_NE(outcome.messages[0].find(c.message), std::string::npos) << outcome.messages[0];
    }
}

TEST(XfsReader, UnrecognizedVersionIsReported) {
    std::vector<std::uint8_t> data = SmallFile();
    // Byte 4 starts the 16-bit version field. 9 is no version the reader takes, so reading stops
    // with this message and not with a "damaged" one.
    data[4] = 9;
    const Outcome outcome = Convert(data);
    EXPECT_FALSE(outcome.read);
    EXPECT_EQ(outcome.messages, XfsMessages{"Error: Unrecognized XFS version 9 in file stage\\x\n"});
}

// These files are well formed, so reading succeeds, but writing the XML ends with kFailed rather
// than kDamaged.
TEST(XfsReader, ValuesTheXmlCannotShowFailWithTheirMessage) {
    struct Case {
        const char* what;
        File file;
        const char* message;
    };
    const auto root = [](const std::function<void(Values&)>& members) { return Values().Root(members).data; };
    std::vector<Case> cases;
    {
        File file;
        file.structs = {{1, 0, {{"q", kQuaternion}}}};
        // The root prefix ends at 72, where the count lies, so the message names the quaternion
        // element at 76, just after that count.
        file.values = root([](Values& v) { v.U32(1).F32(0).F32(0).F32(0).F32(1); });
        // 24-byte header, offsets 4, record 32, name 2 padded: values at 64, the element at 76.
        cases.push_back(
            {"quaternion", file,
             "Error: Unsupported XFS variable type \"quaternion\" in file stage\\x at position 76\n"});
    }
    {
        File file;
        file.structs = {{1, 0, {{"a", kU8}}}};
        file.values = root([](Values& v) {
            v.U32(1001);
            for (int i = 0; i < 1001; ++i) v.U8(1);
        });
        // 1001 elements are refused, while ArrayOfAThousandIsWritten writes 1000, so the count
        // limit lies between the two.
        cases.push_back({"1001 elements", file, "Error: Count too high during XFS conversion.\n"});
    }
    {
        File file;
        file.structs = {{1, 0, {{"c", kClass}}}};
        // The object names struct 5, but the file holds only struct 0.
        file.values = root([](Values& v) { v.U32(1).Object(5, 1, [](Values&) {}); });
        cases.push_back({"object of struct 5", file, "Error: Invalid struct during XFS conversion.\n"});
    }
    {
        File file;
        // With no structs at all, not even the root has a struct to be read by.
        file.values = root([](Values&) {});
        cases.push_back({"no struct", file, "Error: Invalid struct during XFS conversion.\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = Convert(Build(c.file));
        EXPECT_TRUE(outcome.read);
        EXPECT_EQ(outcome.status, XfsXmlStatus::kFailed);
        EXPECT_EQ(outcome.messages, XfsMessages{c.message});
    }
}

TEST(XfsReader, ArrayOfAThousandIsWritten) {
    File file;
    file.structs = {{1, 0, {{"a", kU8}}}};
    file.values = Values()
                      .Root([](Values& v) {
                          v.U32(1000);
                          for (int i = 0; i < 1000; ++i) v.U8(static_cast<std::uint8_t>(i));
                      })
                      .data;
    EXPECT_EQ(Convert(Build(file)).status, XfsXmlStatus::kWritten);
}

TEST(XfsReader, StreamedXmlIsTheWholeTextInPiecesAndStopsWhenRefused) {
    // LargeFile yields XML of over 3,000,000 characters, enough that the sink form hands it over
    // in more than two pieces.
    const std::vector<std::uint8_t> data = Build(LargeFile());
    XfsDefinitions definitions;
    XfsMessages messages;
    ASSERT_TRUE(ReadXfsDefinitions(data, false, "x", definitions, messages));
    std::string whole;
    ASSERT_EQ(WriteXfsXml(definitions, data, false, "x", whole, messages), XfsXmlStatus::kWritten);
    ASSERT_GT(whole.size(), 3000000u);

    std::string joined;
    int pieces = 0;
    // The sink form passes each piece to the callback, and returning true asks for the next piece.
    EXPECT_EQ(WriteXfsXml(
                  definitions, data, false, "x",
                  [&](std::string_view piece) {
                      ++pieces;
                      joined += piece;
                      return true;
                  },
                  messages),
              XfsXmlStatus::kWritten);
    // Joined together, the pieces give exactly the text of the string form.
    EXPECT_EQ(joined, whole);
    EXPECT_GT(pieces, 2);

    // A sink that refuses (a full disk) stops the writing at once, without a message.
    pieces = 0;
    EXPECT_EQ(WriteXfsXml(
                  definitions, data, false, "x",
                  [&](std::string_view) {
                      ++pieces;
                      return false;
                  },
                  messages),
              XfsXmlStatus::kFailed);
    // The callback runs once, because the first refusal ends the writing with kFailed.
    EXPECT_EQ(pieces, 1);
    // messages is shared by all three writes, so this also shows that the earlier writes added
    // nothing.
    EXPECT_TRUE(messages.empty());
}

// Struct 0 holding one object of itself, levels deep, the last one without elements.
File NestedFile(int levels) {
    // Each level is the member c of struct 0, holding a single object of struct 0.
    File file;
    file.structs = {{1, 0, {{"c", kClass}}}};
    // Serial numbers count up from 1, one per object, and 5000 levels fit in its 16 bits.
    std::uint16_t serial = 0;
    // Capturing the std::function by reference lets the lambda call itself.
    std::function<void(Values&, int)> nest = [&](Values& v, int level) {
        // The innermost level writes count 0, so it holds no object and the recursion ends.
        if (level == levels) {
            v.U32(0);
            return;
        }
        v.U32(1).Object(0, ++serial, [&](Values& inner) { nest(inner, level + 1); });
    };
    file.values = Values().Root([&](Values& v) { nest(v, 0); }).data;
    return file;
}

TEST(XfsReader, NestingIsLimited) {
    // 150 levels lie under the limit of 200, so the file converts and then rebuilds from its text
    // and XML byte for byte.
    const std::vector<std::uint8_t> deep = Build(NestedFile(150));
    XfsDefinitions definitions;
    XfsMessages messages;
    ASSERT_TRUE(ReadXfsDefinitions(deep, false, "x", definitions, messages));
    std::string xml;
    ASSERT_EQ(WriteXfsXml(definitions, deep, false, "x", xml, messages), XfsXmlStatus::kWritten);
    EXPECT_EQ(Joined(RebuildXfs(XfsText(definitions), xml, "p", messages)), deep);
    EXPECT_TRUE(messages.empty());

    // 5000 levels exceed the limit. kDamaged shows that reading passed and the values walk refused
    // the depth.
    const Outcome too_deep = Convert(Build(NestedFile(5000)));
    EXPECT_EQ(too_deep.status, XfsXmlStatus::kDamaged);
    EXPECT_EQ(too_deep.messages,
              XfsMessages{"Error: XFS file stage\\x is damaged: objects nest deeper than 200 levels.\n"});

    // The same depth in an XML file.
    std::string deep_xml = "<class name=\"XFS\" type=\"1\">";
    // There are 5001 opening tags and no closing one, and the depth is reported rather than the
    // missing end tags.
    for (int i = 0; i < 5000; ++i) deep_xml += "<class name=\"c\" type=\"1\">";
    // messages was empty after the round trip above, so the single message expected is this
    // rebuild's.
    EXPECT_FALSE(RebuildXfs(XfsText(definitions), deep_xml, "p", messages).has_value());
    EXPECT_EQ(messages, XfsMessages{"Error: The XML file p.xml nests objects deeper than 200 levels.\n"});
}

}  // namespace
