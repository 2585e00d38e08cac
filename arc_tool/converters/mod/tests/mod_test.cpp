// MOD model headers: the listing of a model built byte by byte, the write-back of the two mesh
// indices, the shared line reader of the side texts, and the two entry points on real files.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "arc_tool/converters/mod/mod_converter.h"
#include "arc_tool/converters/mod/mod_text.h"
#include "arc_tool/converters/mod/mod_text_check.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/converters/tests/converter_test_support.h"
#include "arc_tool/tests/tool_test_support.h"

namespace {

// The mesh table starts 32 bytes past the 128-byte header, so the listing and the write-back must
// follow MeshOffset rather than read the records straight after the header.
constexpr std::size_t kMeshOffset = 160;  // past the header, with a gap

// A model with two meshes whose header and first record hold a distinct value in every field.
LeBytes TwoMeshModel() {
    // Exactly 160 + 2 * 48 = 256 bytes: the second record fills the last 48, so a table moved or
    // cut by even one byte reaches past the end, which the refusal and warning cases below rely
    // on.
    LeBytes m(kMeshOffset + 2 * 48);
    // The magic takes offsets 0 to 3; the header fields follow from offset 4.
    m.PutBytes(0, {'M', 'O', 'D', 0});
    // The 16-bit header fields sit at 4, 6, 8 and 10. 0xFFFE at offset 4 lists as Version = -2, so
    // Version is read signed. Offset 8 is MeshCount, which the later cases overwrite.
    m.Put16(4, 0xFFFE).Put16(6, 3).Put16(8, 2).Put16(10, 5);
    // The 32-bit fields start at offset 12; -7 stored as its two's-complement bits lists back as
    // FaceNum = -7.
    m.Put32(12, 100000).Put32(16, static_cast<std::uint32_t>(-7)).Put32(20, 8).Put32(24, 9).Put32(28, 10);
    // Offset 48 is MeshOffset, where the listing and the write-back find the records; the refusal
    // and warning cases change only this field and MeshCount.
    m.Put32(32, 11).Put32(36, 12).Put32(40, 13).Put32(44, 14).Put32(48, kMeshOffset).Put32(52, 16);
    m.Put32(56, 17).Put32(60, 18);
    // Twelve floats fill offsets 64 to 108 and are listed with six decimals, as BoundingSphere0 to
    // BoundingBoxMax3.
    const float floats[12] = {1.5f, -2.25f, 0.5f, 100, -1, -2, -3, 0, 1, 2, 3, 0.125f};
    for (std::size_t i = 0; i < 12; ++i) m.PutF32(64 + 4 * i, floats[i]);
    // The last four words, unk2 to unk5, list signed: 0xFFFFFFFF as -1 and 0x80000000 as
    // -2147483648.
    m.Put32(112, 0xFFFFFFFF).Put32(116, 0x7FFFFFFF).Put32(120, 0x80000000).Put32(124, 0);

    // Mesh 1's record starts at the table's start; mesh n's record starts 48 * (n - 1) bytes
    // later.
    const std::size_t r = kMeshOffset;
    // Material_Index is the 16-bit field at +5 and Level_of_Detail_Index the byte at +7, the only
    // two the write-back may change. 0x0102 lists as 258, and its low byte 2 is what the magic
    // test expects when nothing was written.
    m.Put16(r + 0, 1).Put16(r + 2, 0xFFFD).Put8(r + 4, 200).Put16(r + 5, 0x0102).Put8(r + 7, 255);
    // Offsets +8 to +11 are single bytes; +10 lists as Vertex_Stride.
    m.Put8(r + 8, 8).Put8(r + 9, 9).Put8(r + 10, 32).Put8(r + 11, 11);
    // 4000000000 lists unsigned as Vertex_Position, unlike the signed header words, so each field
    // has its own signedness.
    m.Put32(r + 12, 4000000000u).Put32(r + 16, 16).Put32(r + 20, 0x12345678).Put32(r + 24, 24);
    m.Put32(r + 28, 28).Put32(r + 32, 32).Put8(r + 36, 36).Put8(r + 37, 37);
    // Mesh_Index at +38 is 16-bit and lists signed as -38. Hash at +44 lists 0xFFFFFFFF unsigned,
    // as 4294967295.
    m.Put16(r + 38, static_cast<std::uint16_t>(-38))
        .Put16(r + 40, 40)
        .Put16(r + 42, 42)
        .Put32(r + 44, 0xFFFFFFFF);

    // Mesh 2 holds only Material_Index 3 and Level_of_Detail_Index 1, with every other byte zero.
    // Its section therefore lists mostly zeros, and "Hash = 0" first occurs there.
    m.Put16(r + 48 + 5, 3).Put8(r + 48 + 7, 1);
    return m;
}

// This is the listing expected of TwoMeshModel, one entry per line. It has the magic-and-version
// first line, the header fields in offset order, then one section per mesh, each followed by an
// empty entry for the blank line.
const std::string kTwoMeshText = CrLfLines({
    "MOD (v1)",
    "Version = -2",
    "BoneCount = 3",
    "MeshCount = 2",
    "MaterialCount = 5",
    "VertCount = 100000",
    "FaceNum = -7",
    "EdgeNum = 8",
    "VertexBufferSize = 9",
    "unk1 = 10",
    "GroupsCount = 11",
    "BoneOffset = 12",
    "GroupsOffset = 13",
    "MaterialOffset = 14",
    "MeshOffset = 160",
    "VertOffset = 16",
    "FaceOffset = 17",
    "FileSize = 18",
    "BoundingSphere0 = 1.500000",
    "BoundingSphere1 = -2.250000",
    "BoundingSphere2 = 0.500000",
    "BoundingSphere3 = 100.000000",
    "BoundingBoxMin0 = -1.000000",
    "BoundingBoxMin1 = -2.000000",
    "BoundingBoxMin2 = -3.000000",
    "BoundingBoxMin3 = 0.000000",
    "BoundingBoxMax0 = 1.000000",
    "BoundingBoxMax1 = 2.000000",
    "BoundingBoxMax2 = 3.000000",
    "BoundingBoxMax3 = 0.125000",
    "unk2 = -1",
    "unk3 = 2147483647",
    "unk4 = -2147483648",
    "unk5 = 0",
    "",
    "[MESH0001]",
    "MeshType = 1",
    "VertexCount = -3",
    "Group_Index = 200",
    "Material_Index = 258",
    "Level_of_Detail_Index = 255",
    "_class = 8",
    "mesh_class = 9",
    "Vertex_Stride = 32",
    "Render_Mode = 11",
    "Vertex_Position = 4000000000",
    "Vertex_Offset = 16",
    "Vertex_Format = 305419896",
    "Face_Position = 24",
    "Face_Count = 28",
    "Face_Offset = 32",
    "bone_id_start = 36",
    "unique_boneids = 37",
    "Mesh_Index = -38",
    "Min_Index = 40",
    "Max_Index = 42",
    "Hash = 4294967295",
    "",
    "[MESH0002]",
    "MeshType = 0",
    "VertexCount = 0",
    "Group_Index = 0",
    "Material_Index = 3",
    "Level_of_Detail_Index = 1",
    "_class = 0",
    "mesh_class = 0",
    "Vertex_Stride = 0",
    "Render_Mode = 0",
    "Vertex_Position = 0",
    "Vertex_Offset = 0",
    "Vertex_Format = 0",
    "Face_Position = 0",
    "Face_Count = 0",
    "Face_Offset = 0",
    "bone_id_start = 0",
    "unique_boneids = 0",
    "Mesh_Index = 0",
    "Min_Index = 0",
    "Max_Index = 0",
    "Hash = 0",
    "",
});

// Only the first occurrence is replaced, so a pattern must be unique or hit the wanted mesh first:
// "Material_Index = 3" passes over mesh 1's 258 and lands in mesh 2. A missing pattern fails the
// test and returns the text unchanged.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The bytes where two models differ.
std::vector<std::size_t> Differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Only the common prefix is compared, so a difference in size shows as no difference.
    // ApplyModText writes through a span and cannot resize.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) at.push_back(i);
    return at;
}

}  // namespace

// The listing must match kTwoMeshText byte for byte, line ends and blank lines included.
TEST(ModListing, WritesEveryHeaderAndMeshField) {
    const ModListing listing = ListModHeader(TwoMeshModel().Get(), "m");
    ASSERT_TRUE(listing.ok) << listing.error;
    EXPECT_EQ(listing.text, kTwoMeshText);
}

TEST(ModListing, NoMeshesGivesTheHeaderAndOneEmptyLine) {
    // MeshCount is read signed, and a negative count lists no mesh sections, just as zero does.
    for (std::uint16_t count : {std::uint16_t{0}, std::uint16_t{0x8000}}) {  // 0 and -32768
        LeBytes m = TwoMeshModel();
        m.Put16(8, count);
        const ModListing listing = ListModHeader(m.Get(), "m");
        ASSERT_TRUE(listing.ok) << listing.error;
        // The header is followed by its one empty line and nothing else.
        EXPECT_TRUE(listing.text.ends_with("unk5 = 0\r\n\r\n")) << listing.text;
        EXPECT_EQ(listing.text.find("[MESH"), std::string::npos);
    }
}

TEST(ModListing, RefusesHeadersAndMeshTablesPastTheEnd) {
    struct Case {
        const char* what;
        std::size_t size;
        std::uint16_t mesh_count;
        std::uint32_t mesh_offset;
        const char* message;
    };
    // Each size is one byte short or exactly enough. 127 misses the header by one, 255 misses the
    // second record by one, and 256 holds two records but not three (160 + 3 * 48 = 304).
    // 0xFFFFFFF0 read signed is negative, and 0x7FFFFFF0 + 48 passes the 32-bit signed range, so a
    // bounds sum that wrapped would let it through.
    const Case cases[] = {
        {"header cut short", 127, 0, kMeshOffset, "Error: a\\m is too short for a MOD header.\n"},
        {"second record cut short", kMeshOffset + 95, 2, kMeshOffset,
         "Error: The mesh table of a\\m reaches past the end of the MOD file.\n"},
        {"more meshes than records", kMeshOffset + 96, 3, kMeshOffset,
         "Error: The mesh table of a\\m reaches past the end of the MOD file.\n"},
        {"negative mesh offset", kMeshOffset + 96, 1, 0xFFFFFFF0,
         "Error: The mesh table of a\\m reaches past the end of the MOD file.\n"},
        {"offset near the 32-bit end", kMeshOffset + 96, 1, 0x7FFFFFF0,
         "Error: The mesh table of a\\m reaches past the end of the MOD file.\n"},
    };
    for (const Case& c : cases) {
        LeBytes m = TwoMeshModel();
        // The fields are set before the bytes are cut; even in the 127-byte case, offsets 8 and 48
        // are still inside.
        m.Put16(8, c.mesh_count).Put32(48, c.mesh_offset);
        std::vector<std::uint8_t> bytes = m.Get();
        bytes.resize(c.size);
        // The name's backslash comes through into the message unchanged.
        const ModListing listing = ListModHeader(bytes, "a\\m");
        EXPECT_FALSE(listing.ok) << c.what;
        EXPECT_EQ(listing.error, c.message) << c.what;
    }
}

TEST(ModUpdate, MaterialIndexOfTheSecondMeshChangesOnlyItsTwoBytes) {
    const std::vector<std::uint8_t> before = TwoMeshModel().Get();
    std::vector<std::uint8_t> model = before;
    // Mesh 2's Material_Index is at 160 + 48 + 5 = 213. 7 fits its low byte, so the high byte at
    // 214 stays 0 and only one byte changes.
    const std::string text = Replace(kTwoMeshText, "Material_Index = 3", "Material_Index = 7");
    const ModUpdate update = ApplyModText(text, model, "m.mod.txt");
    ASSERT_TRUE(update.ok);
    EXPECT_TRUE(update.messages.empty());
    EXPECT_EQ(Differences(before, model), std::vector<std::size_t>{kMeshOffset + 48 + 5});
    EXPECT_EQ(model[kMeshOffset + 48 + 5], 7);
    EXPECT_EQ(model[kMeshOffset + 48 + 6], 0);

    // A value that needs the high byte, and the level of detail of the first mesh.
    const std::string more = Replace(Replace(kTwoMeshText, "Material_Index = 3", "Material_Index = -2"),
                                     "Level_of_Detail_Index = 255", "level_of_detail_index = 4");
    // The model keeps the first part's 7, but this text comes from kTwoMeshText, so mesh 2 becomes
    // -2. It is stored as 0xFFFE, with 0xFE at 213 and 0xFF at 214. The lower-case key still
    // reaches mesh 1's level of detail at 167.
    ASSERT_TRUE(ApplyModText(more, model, "m.mod.txt").ok);
    EXPECT_EQ(Differences(before, model),
              (std::vector<std::size_t>{kMeshOffset + 7, kMeshOffset + 48 + 5, kMeshOffset + 48 + 6}));
    EXPECT_EQ(model[kMeshOffset + 7], 4);
    EXPECT_EQ(model[kMeshOffset + 48 + 5], 0xFE);
    EXPECT_EQ(model[kMeshOffset + 48 + 6], 0xFF);
}

TEST(ModUpdate, OnlyTheTwoMeshIndicesOfASelectedMeshAreWritten) {
    const std::vector<std::uint8_t> before = TwoMeshModel().Get();
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"header lines",
         Replace(Replace(kTwoMeshText, "MeshOffset = 160", "MeshOffset = 0"), "Version = -2", "Version = 5")},
        {"other mesh keys",
         Replace(Replace(kTwoMeshText, "MeshType = 1", "MeshType = 9"), "Hash = 0", "Hash = 77")},
        {"a block [MESH0000]", kTwoMeshText + CrLfLines({"[MESH0000]", "Material_Index = 9"})},
        {"mesh lines before any block", Replace(kTwoMeshText, "unk5 = 0", "Material_Index = 9")},
        {"the text as written", kTwoMeshText},
    };
    // Header lines, other mesh keys, a section numbered 0 and index lines before the first section
    // (still header lines, mesh 0) are all passed over. The unchanged text gives each index the
    // value it already holds, so in every case the bytes stay as they were and no message is
    // given.
    for (const auto& c : cases) {
        std::vector<std::uint8_t> model = before;
        const ModUpdate update = ApplyModText(c.text, model, "m.mod.txt");
        EXPECT_TRUE(update.ok) << c.what;
        EXPECT_TRUE(update.messages.empty()) << c.what;
        EXPECT_EQ(model, before) << c.what;
    }
}

TEST(ModUpdate, KeysMayBeIndentedAndCaseFree) {
    std::vector<std::uint8_t> model = TwoMeshModel().Get();
    // A section line may carry text after its "]" and need not pad its number. Keys match in any
    // case, blanks and tabs around the "=" pass over, and "+5" reads as 5.
    const std::string text = CrLfLines({"MOD (v1)", "[MESH0002] second", "\t Material_Index\t=  12 ",
                                        "Level_of_Detail_Index = 255", "[MESH1]", "MATERIAL_INDEX=+5"});
    const ModUpdate update = ApplyModText(text, model, "m.mod.txt");
    ASSERT_TRUE(update.ok);
    EXPECT_EQ(model[kMeshOffset + 48 + 5], 12);
    EXPECT_EQ(model[kMeshOffset + 48 + 7], 255);
    // Mesh 1's 258 (0x0102) becomes 5, so the high byte at 166 is cleared as well.
    EXPECT_EQ(model[kMeshOffset + 5], 5);
    EXPECT_EQ(model[kMeshOffset + 6], 0);
    // Every field written reads back as the number the text gave.
    EXPECT_FALSE(ModReadBackFault(model, update));
}

// A section line may be indented as a key line may, and selects its mesh all the same.
TEST(ModUpdate, IndentedSectionLinesSelectTheirMesh) {
    std::vector<std::uint8_t> model = TwoMeshModel().Get();
    // Sections may come in any order; mesh 2 comes first here.
    const std::string text = CrLfLines(
        {"MOD (v1)", " [MESH0002]", "Material_Index = 12", "\t[MESH0001] \t", "Material_Index = 5"});
    const ModUpdate update = ApplyModText(text, model, "m.mod.txt");
    ASSERT_TRUE(update.ok);
    EXPECT_TRUE(update.messages.empty());
    EXPECT_EQ(model[kMeshOffset + 48 + 5], 12);
    EXPECT_EQ(model[kMeshOffset + 5], 5);
}

// A value that its field cannot hold as the text gives it fails the update, never a field with
// another value: one word, a decimal number, within the field's bits read either way.
TEST(ModUpdate, ValuesTheFieldsCannotHoldFailTheUpdate) {
    const struct {
        std::string line;
        std::string why;
    } cases[] = {
        {"Material_Index = 12 was 3", "the value of Material_Index (\"12 was 3\") holds more than one word"},
        {"Level_of_Detail_Index =", "the value of Level_of_Detail_Index (\"\") is no number"},
        {"MATERIAL_INDEX=+5x", "the value of MATERIAL_INDEX (\"+5x\") is no number"},
        {"Material_Index = 0x5", "the value of Material_Index (\"0x5\") is no number"},
        {"Material_Index = 65536",
         "the value of Material_Index (\"65536\") is more than its field holds (-32768 to 65535)"},
        {"Level_of_Detail_Index = 300",
         "the value of Level_of_Detail_Index (\"300\") is more than its field holds (-128 to 255)"},
    };
    // 65536 is one past the 16-bit unsigned maximum, and 300 is past 255. "+5x" fails even though
    // ParseSideTextWhole below reads "+7x" as 7, so the write-back reads its values more strictly
    // than that reader.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::uint8_t> model = TwoMeshModel().Get();
        // Each line sits in mesh 2's section, so every message names [MESH0002].
        const ModUpdate update =
            ApplyModText(CrLfLines({"MOD (v1)", "[MESH0002]", c.line}), model, "m.mod.txt");
        EXPECT_FALSE(update.ok);
        // Exactly one error and nothing else, with the key quoted as the text wrote it.
        EXPECT_EQ(update.messages, std::vector<std::string>{"Error: m.mod.txt, [MESH0002]: " + c.why +
                                                            ". The model stays as it was.\n"});
    }
}

// The read-back compares each field written with the number the text gave.
TEST(ModUpdate, ReadBackFindsAFieldThatHoldsAnotherNumber) {
    std::vector<std::uint8_t> model = TwoMeshModel().Get();
    // 65535 fits the field's unsigned range and is stored as 0xFFFF.
    const ModUpdate update =
        ApplyModText(CrLfLines({"MOD (v1)", "[MESH0002]", "Material_Index = 65535"}), model, "m.mod.txt");
    ASSERT_TRUE(update.ok);
    EXPECT_FALSE(ModReadBackFault(model, update)) << "65535 and -1 are the same bits";
    ModUpdate changed = update;
    // Only the recorded value is altered, and the bytes still read as -1 signed. The read-back
    // must therefore report the field, the mesh and both numbers.
    changed.edits[0].value = 70000;
    EXPECT_EQ(ModReadBackFault(model, changed),
              std::optional<std::string>("Material_Index of [MESH0002] reads back as -1, not 70000"));
}

TEST(ModUpdate, BlocksOutsideTheModelAreLeftAloneWithAWarning) {
    const struct {
        const char* what;
        std::uint32_t mesh_offset;
        const char* block;
        const char* warning;
    } cases[] = {
        {"beyond the mesh count", kMeshOffset, "[MESH0003]",
         "Warning: [MESH0003] in m.mod.txt is beyond the model's 2 meshes; its lines are passed over.\n"},
        {"a huge number", kMeshOffset, "[MESH99999999999]",
         "Warning: [MESH2147483647] in m.mod.txt is beyond the model's 2 meshes; its lines are passed "
         "over.\n"},
        {"record past the end", kMeshOffset + 40, "[MESH0002]",
         "Warning: [MESH0002] in m.mod.txt lies outside the model's data; its lines are passed over.\n"},
        {"negative mesh offset", 0xFFFFFFF0, "[MESH0001]",
         "Warning: [MESH0001] in m.mod.txt lies outside the model's data; its lines are passed over.\n"},
    };
    // Mesh 3 is beyond a count of 2. A number too big for 32 bits shows as 2147483647 in the
    // warning. Offset 200 puts mesh 2's record at 248 to 296, past the 256 bytes, while mesh 1 at
    // 200 to 248 still fits. 0xFFFFFFF0 puts even mesh 1 outside. Each block gives one warning for
    // its two lines, the update stays ok, and no byte changes.
    for (const auto& c : cases) {
        LeBytes m = TwoMeshModel();
        m.Put32(48, c.mesh_offset);
        const std::vector<std::uint8_t> before = m.Get();
        std::vector<std::uint8_t> model = before;
        const std::string text =
            CrLfLines({"MOD (v1)", c.block, "Material_Index = 9", "Level_of_Detail_Index = 9"});
        const ModUpdate update = ApplyModText(text, model, "m.mod.txt");
        EXPECT_TRUE(update.ok) << c.what;
        EXPECT_EQ(update.messages, std::vector<std::string>{c.warning}) << c.what;
        EXPECT_EQ(model, before) << c.what;
    }
}

TEST(ModUpdate, MagicAndVersionOfTheText) {
    const struct {
        const char* first_line;
        bool ok;
        const char* message;  // nullptr: none
    } cases[] = {
        {"MOD (v1)", true, nullptr},
        {"MOD (v12)", true, nullptr},
        {"MOD (v0)", true, "Failed to acquire version number for m.mod.txt. Assuming version 1.\n"},
        {"MOD (x1)", true, "Failed to acquire version number for m.mod.txt. Assuming version 1.\n"},
        {"MOD (v)", true, "Failed to acquire version number for m.mod.txt. Assuming version 1.\n"},
        {"MOD", true, "Failed to acquire version number for m.mod.txt. Assuming version 1.\n"},
        {"mod (v1)", false, "Magic is not as expected in m.mod.txt\n"},
        {"", false, "Magic is not as expected in m.mod.txt\n"},
    };
    // Only the first line differs between cases. "MOD" is matched with its case, and a missing,
    // zero or unreadable version after it only warns and assumes version 1. A bad magic fails
    // before any write, so model[165] keeps the low byte 2 of 0x0102 instead of becoming 9.
    const std::vector<std::uint8_t> before = TwoMeshModel().Get();
    for (const auto& c : cases) {
        std::vector<std::uint8_t> model = before;
        // The section and key line are the same for every case, so the outcome depends on the
        // first line alone.
        const std::string text = std::string(c.first_line) + "\r\n[MESH0001]\r\nMaterial_Index = 9\r\n";
        const ModUpdate update = ApplyModText(text, model, "m.mod.txt");
        EXPECT_EQ(update.ok, c.ok) << c.first_line;
        EXPECT_EQ(update.messages,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.first_line;
        EXPECT_EQ(model[kMeshOffset + 5], c.ok ? 9 : 2) << c.first_line;
    }
}

TEST(ModUpdate, AModelShorterThanItsHeaderIsNotTouched) {
    // 100 bytes is less than the 128-byte header. The bytes are filled with 0xAA so that any write
    // would show.
    std::vector<std::uint8_t> model(100, 0xAA);
    const ModUpdate update =
        ApplyModText("MOD (v1)\r\n[MESH0001]\r\nMaterial_Index = 1\r\n", model, "m.mod.txt");
    EXPECT_FALSE(update.ok);
    EXPECT_EQ(update.messages,
              std::vector<std::string>{"Error: The model of m.mod.txt is too short for a MOD header.\n"});
    EXPECT_EQ(model, std::vector<std::uint8_t>(100, 0xAA));
}

TEST(ReadModTextLine, SplitsAtRunsOfLineEndsAndLongLines) {
    // At 2500 characters, a line longer than 2000 goes on as a next line holding the rest.
    const std::string long_line(2500, 'x');
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"crlf and empty lines", "a\r\n\r\n\nb\rc\n", {"a", "b", "c"}},
        {"no final line end", "one\r\ntwo", {"one", "two"}},
        {"leading line ends make an empty first line", "\r\nx", {"", "x"}},
        {"empty text", "", {}},
        {"a long line goes on as the next",
         long_line + "\r\ny",
         {std::string(2000, 'x'), std::string(500, 'x'), "y"}},
        {"exactly 2000 characters", std::string(2000, 'z') + "\nw", {std::string(2000, 'z'), "w"}},
        {"lines of blanks and tabs vanish", "a\r\n  \r\n\t \n \t\r\n  b\r\n", {"a", "  b"}},
        {"blanks at the end of the text", "a\r\n \t ", {"a"}},
        {"a first line of blanks stays", " \t\r\nx", {" \t", "x"}},
    };
    // A run of "\r" and "\n" makes one line end. Lines of only blanks and tabs vanish, except the
    // first line, which carries the magic. Leading blanks of other lines are kept.
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        std::size_t position = 0;
        std::string line;
        while (ReadModTextLine(c.text, position, line)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(SideTextFields, SplitTrimAndCut) {
    const struct {
        const char* line;
        const char* key;
        const char* value;
    } cases[] = {
        {"Type = em0100 (Goblin)", "Type", "em0100"},
        {"  \tint1\t= 5", "int1", "5"},
        {"key == 3", "key", "="},
        {"string1 = a b", "string1", "a"},
        {"no equals sign here", "no", ""},
        {"value=\ttabbed\tmore", "value", "tabbed"},
        {"=", "", ""},
    };
    // The key is the first word before the "=", and the value is the first word after it. "key ==
    // 3" therefore takes the second "=" as its value, and a line without "=" has an empty value.
    for (const auto& c : cases) {
        const SideTextField field = SplitSideTextField(c.line);
        EXPECT_EQ(field.key, c.key) << c.line;
        EXPECT_EQ(field.value, c.value) << c.line;
    }
    const struct {
        const char* text;
        std::uint32_t value;
    } numbers[] = {{"200", 200}, {"-1", 0xFFFFFFFF}, {"4294967295", 0xFFFFFFFF},  {"+7x", 7},
                   {"", 0},      {"abc", 0},         {"99999999999", 0xFFFFFFFF}, {"-56", 0xFFFFFFC8}};
    // This reader is lenient: it stops at the first non-digit ("+7x" is 7) and gives 0 for no
    // digits. It wraps negatives to their 32-bit bits (-56 is 0xFFFFFFC8) and caps values that are
    // too large at 0xFFFFFFFF.
    for (const auto& n : numbers) EXPECT_EQ(ParseSideTextWhole(n.text), n.value) << n.text;
}

// The two entry points on files: the listing's console line, the silent skip without a text, and
// the model rewritten whole only after a good text.
class ModFiles : public ToolTest {};

TEST_F(ModFiles, ListingPrintsItsLineEvenWhenSilent) {
    ToolSettings& tool = Tool();
    // Silent mode does not hold back the "Wrote" line.
    tool.silent = true;
    std::filesystem::create_directories("out/sub");
    testing::internal::CaptureStdout();
    // The backslash in the name is a folder separator: the text lands in out/sub as m.mod.txt, and
    // the printed path keeps backslashes.
    EXPECT_TRUE(ConvertModToText("out", "sub\\m", TwoMeshModel().Get(), tool));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrote out\\sub\\m.mod.txt\n");
    EXPECT_EQ(ReadText("out/sub/m.mod.txt"), kTwoMeshText);

    // Without a folder the text goes beside the name; a damaged model gives no text.
    tool.silent = false;
    testing::internal::CaptureStdout();
    // 20 bytes are too short for the header, so only the error is printed and no text file is
    // written.
    EXPECT_FALSE(ConvertModToText("", "short", std::vector<std::uint8_t>(20), tool));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: short is too short for a MOD header.\n");
    EXPECT_FALSE(std::filesystem::exists("short.mod.txt"));
}

TEST_F(ModFiles, UpdateRewritesTheModelOnlyAfterAGoodText) {
    const std::vector<std::uint8_t> before = TwoMeshModel().Get();
    // The tool below is given this path written with a backslash.
    WriteBytes("f/m.mod", before);
    // No text: false without a message.
    testing::internal::CaptureStdout();
    // With no m.mod.txt beside the model, the update is skipped: it returns false and prints
    // nothing.
    EXPECT_FALSE(UpdateModFromText("f\\m.mod", Tool()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // GMD is not the MOD magic, so the update fails with the magic message and the model file is
    // left as it was.
    WriteBytes("f/m.mod.txt", Bytes("GMD\r\n[MESH0001]\r\nMaterial_Index = 1\r\n"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(UpdateModFromText("f\\m.mod", Tool()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Magic is not as expected in f\\m.mod.txt\n");
    EXPECT_EQ(ReadBytes("f/m.mod"), before);

    // A good text changes mesh 2's Material_Index, and the file is rewritten with that one byte,
    // 213, different.
    WriteBytes("f/m.mod.txt", Bytes(Replace(kTwoMeshText, "Material_Index = 3", "Material_Index = 7")));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(UpdateModFromText("f\\m.mod", Tool()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Updated f\\m.mod with info from text file.\n");
    std::vector<std::uint8_t> expected = before;
    expected[kMeshOffset + 48 + 5] = 7;
    EXPECT_EQ(ReadBytes("f/m.mod"), expected);
}

// Lines compared with the model's own listing: a value in other words is the same value, a NaN
// written as the listing writes it too (found by fuzzing); any other change is named.
TEST(ModTextCheck, OnlyChangedValuesAreNamed) {
    // This one-mesh listing writes BoundingSphere0 as -nan, which as a number equals nothing. Only
    // the rule that the same text is the same value lets the listing match itself.
    const std::string listing =
        "MOD (v1)\r\nMeshCount = 1\r\nBoundingSphere0 = -nan\r\n\r\n[MESH0001]\r\n"
        "MeshType = 7\r\nMaterial_Index = 3\r\n";
    // The listing checked against itself finds nothing.
    EXPECT_EQ(FindLostModEdit(listing, listing, "m.mod.txt"), std::nullopt);
    const struct {
        std::string from, to;
        std::optional<std::string> message;
    } cases[] = {
        {"MeshCount = 1", "meshcount = +1.0", std::nullopt},
        {"Material_Index = 3", "Material_Index = 9", std::nullopt},
        {"[MESH0001]", " \t[MESH0001]", std::nullopt},
        {"BoundingSphere0 = -nan", "BoundingSphere0 = 0",
         "Error: m.mod.txt: BoundingSphere0 = 0 is not the model's -nan; only the meshes' Material_Index and "
         "Level_of_Detail_Index are written back. The model stays as it was.\n"},
        {"MeshType = 7", "MeshTyp = 7",
         "Error: m.mod.txt, [MESH0001]: \"MeshTyp\" is no line of the model's text, so it would be lost. The "
         "model stays as it was.\n"},
        {"[MESH0001]", "[MESH0000]",
         "Error: m.mod.txt, a mesh section of no mesh: \"MeshType\" is no line of the model's text, so it "
         "would be lost. The model stays as it was.\n"},
    };
    // MeshCount matches without case and compares as a number (+1.0 is 1), Material_Index may
    // change, and an indented section line still opens mesh 1. A changed NaN, a misspelt key, and
    // mesh 1's lines moved into [MESH0000] are each named. The last is named because a section of
    // no mesh has no lines in the listing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = listing;
        // This replaces the first occurrence; each from is unique in the listing.
        text.replace(text.find(c.from), c.from.size(), c.to);
        EXPECT_EQ(FindLostModEdit(text, listing, "m.mod.txt"), c.message);
    }
}
