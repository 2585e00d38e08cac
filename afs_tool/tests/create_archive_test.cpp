// Building archives from folders: names to numbers, the output path, the writers' bytes and
// every failure; round trips through extraction.
#include "afs_tool/create_archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "afs_tool/archive_writer.h"
#include "afs_tool/extract_archive.h"
#include "afs_tool/ibis_format.h"
#include "test_support.h"

namespace afs {
namespace {

namespace fs = std::filesystem;
using afs_test::bytes;
using afs_test::join;
using afs_test::text_bytes;

// Captures standard output so the progress line stays out of the test log. GetCapturedStdout must
// still be called to end the capture, though its text is dropped.
message_list create_quietly(const std::string& source, const std::string& target = {},
                            const AliasCatalogue& catalogue = {}) {
    testing::internal::CaptureStdout();
    message_list errors = create_archive(source, target, catalogue);
    testing::internal::GetCapturedStdout();
    return errors;
}

// Like a plain read, but a message fails the test; the catalogue is returned either way.
AliasCatalogue aliases(std::string_view text) {
    AliasCatalogue catalogue;
    EXPECT_EQ(read_alias_text(text, catalogue), message_list{});
    return catalogue;
}

// Creates the folder and any missing parents, then writes each named file with its bytes.
void make_folder(const fs::path& folder, const std::vector<std::pair<std::string, bytes>>& files) {
    fs::create_directories(folder);
    for (const auto& [name, data] : files) afs_test::write_file(folder / name, data);
}

// The archive name is the upper-cased text before the first "." of the last path component. No
// ".", a leading ".", or a trailing separator gives an empty name.
TEST(CreateArchiveNames, ArchiveNameComesFromTheFolderName) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"st01.e5bd0cd3", "ST01"},
        {"tavros2.21D3D8A7.dir", "TAVROS2"},
        {join({"extract", "st01", "bin", "st01.e5bd0cd3"}), "ST01"},
        {join({"x.dir", "st01.abc.dir"}), "ST01"},
        {join({"x.dir", "st01"}), ""},
        {"st01", ""},
        {".hidden", ""},
        {join({"mods", "st01.abc.dir", ""}), ""},  // ends with a separator
    };
    for (const auto& [source, archive] : cases) EXPECT_EQ(archive_name_of_folder(source), archive) << source;
}

// F followed by at least three digits gives the number those digits begin, so F012X.TXT gives 12
// and F12 gives nothing. Any other name is looked up as ST01 plus the text before its first ".",
// and the stored number text is then parsed. The odd copy plants three stored texts that test that
// parsing.
TEST(CreateArchiveNames, EntryNamesGiveMemberNumbers) {
    const AliasCatalogue catalogue = aliases(
        "st01.005=Intro\nst01.f1=Short\nst01.arc=First "
        "stage\nst01.010=Big\nst01.011=Minus\nst01.012=Spaced\n");
    AliasCatalogue odd = catalogue;
    odd.name_to_number["ST01.BIG"] = "99999999999";
    odd.name_to_number["ST01.MINUS"] = "-3";
    odd.name_to_number["ST01.SPACED"] = " \t+12abc";
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases{
        {"F000.BIN", 0},
        {"F999", 999},
        {"F012X.TXT", 12},
        {"F1.BIN", std::nullopt},  // fewer than three digits and no alias F1... of ST01
        {"F12", std::nullopt},
        {"F", std::nullopt},
        {"README.TXT", std::nullopt},
        {"INTRO.BIN", 5},
        {"INTRO.ANY.THING", 5},
        {"INTRO", std::nullopt},            // no "." and not an F-number
        {"SHORT.BIN", std::nullopt},        // "F1" is no number
        {"FIRST STAGE.TXT", std::nullopt},  // a description line: "ARC" is no number
        {"BIG.BIN", std::nullopt},          // outside 32 bits
        {"MINUS.BIN", -3},
        {"SPACED.BIN", 12},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(member_number_of(name, "ST01", odd), number) << name;
    // Aliases belong to one archive, so ST02 does not see ST01's Intro.
    EXPECT_EQ(member_number_of("INTRO.BIN", "ST02", catalogue), std::nullopt);
}

// One sign and leading whitespace are accepted, and reading stops at the first non-digit. Text
// with no digits, or a value outside 32 bits, gives nullopt.
TEST(CreateArchiveNames, AliasNumbersReadLikeTheCRuntime) {
    const std::vector<std::pair<std::string_view, std::optional<std::int32_t>>> cases{
        {"007", 7},
        {" 7", 7},
        {"+7", 7},
        {"-0", 0},
        {"12 34", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"ARC", std::nullopt},
        {"-", std::nullopt},
        {" ", std::nullopt},
        {"+-1", std::nullopt},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(parse_alias_number(text), number) << text;
}

// The WorkFolder member is made before each test body and destroyed after it.
class CreateArchive : public testing::Test {
  protected:
    afs_test::WorkFolder work;
};

// Without a target, a source ending in ".dir" loses that suffix. When the resulting path is
// already taken, by the source folder itself or by an existing file, ".new" is appended instead. A
// target that is given is used unchanged.
TEST_F(CreateArchive, OutputPathCutsTheLastComponentBeforeDir) {
    fs::create_directories(fs::path("x.dir") / "st01.abc.dir");
    fs::create_directories("tavros2.21D3D8A7.dir");
    fs::create_directories("st01.abc");
    EXPECT_EQ(output_path_for(join({"x.dir", "st01.abc.dir"}), ""), join({"x.dir", "st01.abc"}));
    EXPECT_EQ(output_path_for("tavros2.21D3D8A7.dir", ""), "tavros2.21D3D8A7");
    EXPECT_EQ(output_path_for("st01.abc", ""), "st01.abc.new");  // no ".dir": the folder itself exists
    EXPECT_EQ(output_path_for("st01.abc", "temp.bin"), "temp.bin");
    afs_test::write_file("tavros2.21D3D8A7", "in the way");
    EXPECT_EQ(output_path_for("tavros2.21D3D8A7.dir", ""), "tavros2.21D3D8A7.new");
}

// A TAVROS2 folder becomes IBIS+AFS and an ST01 folder plain IBIS, and each output must equal
// build_archive's bytes. Lower-case names listed in any order still land by their number, and an
// empty file is a member too.
TEST_F(CreateArchive, WritesBothLayoutsByteForByte) {
    make_folder("tavros2.21D3D8A7.dir", {{"F000.BIN", {0x5A}}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(create_archive("tavros2.21D3D8A7.dir", "", {}), message_list{});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "... CREATING TAVROS2 tavros2.21D3D8A7 FROM tavros2.21D3D8A7.dir (1 FILES) ...\n");
    EXPECT_EQ(afs_test::read_file("tavros2.21D3D8A7"),
              build_archive(ArchiveKind::ibis_afs, std::vector<bytes>{{0x5A}}));

    make_folder("tavros2.x.dir", {{"F000.BIN", bytes(2048, 1)}, {"F001.BIN", {}}});
    EXPECT_EQ(create_quietly("tavros2.x.dir"), message_list{});
    EXPECT_EQ(afs_test::read_file("tavros2.x"),
              build_archive(ArchiveKind::ibis_afs, std::vector<bytes>{bytes(2048, 1), {}}));

    make_folder("st01.abc.dir", {{"f001.bin", text_bytes("12345")}, {"f000.bin", text_bytes("abc")}});
    EXPECT_EQ(create_quietly("st01.abc.dir"), message_list{});
    EXPECT_EQ(
        afs_test::read_file("st01.abc"),
        build_archive(ArchiveKind::plain_ibis, std::vector<bytes>{text_bytes("abc"), text_bytes("12345")}));
}

// A target that is given is overwritten, while an existing default output is kept and the ".new"
// name is written instead. 67 bytes is the 64-byte plain header plus "abc".
TEST_F(CreateArchive, ReplacesTheTargetAndLeavesAnExistingDefaultOutputAlone) {
    make_folder("st01.abc.dir", {{"F000.BIN", text_bytes("abc")}});
    afs_test::write_file("temp.bin", bytes(500, 9));
    afs_test::write_file("st01.abc", "keep me");
    afs_test::write_file("st01.abc.new", "replace me");
    EXPECT_EQ(create_quietly("st01.abc.dir", "temp.bin"), message_list{});
    EXPECT_EQ(afs_test::read_file("temp.bin").size(), 67u);
    EXPECT_EQ(create_quietly("st01.abc.dir"), message_list{});
    EXPECT_EQ(afs_test::read_file("st01.abc"), text_bytes("keep me"));
    // Both runs built the same archive, so the ".new" file must equal temp.bin.
    EXPECT_EQ(afs_test::read_file("st01.abc.new"), afs_test::read_file("temp.bin"));
}

TEST_F(CreateArchive, FailureMessages) {
    make_folder("st01", {{"F000.BIN", {1}}});
    make_folder("st01.none.dir", {{"README.TXT", {1}}, {"F12", {1}}});
    make_folder("st01.gap.dir", {{"F000.BIN", {1}}, {"F002.BIN", {1}}});
    make_folder("st01.neg.dir", {{"F000.BIN", {1}}, {"MINUS.BIN", {1}}});
    make_folder("st01.sub.dir", {{"F000.BIN", {1}}});
    fs::create_directory(fs::path("st01.sub.dir") / "F001.BIN");
    make_folder("tavros2.sub.dir", {{"F000.BIN", {1}}});
    fs::create_directory(fs::path("tavros2.sub.dir") / "F001");
    make_folder("tavros2.ok.dir", {{"F000.BIN", {1}}});
    // Maps MINUS to -1, so st01.neg.dir holds the numbers 0 and -1 and reports 1 as missing, as
    // the gap folder does.
    const AliasCatalogue catalogue = aliases("st01.-1=Minus\n");
    const std::string missing_folder = join({"no", "such", "x.bin"});
    struct Case {
        const char* what;
        std::string source;
        std::string target;
        message_list expected;
    };
    // The expected texts differ by layout: the plain writer splits the read error into two lines,
    // and the IBIS+AFS writer gives one.
    const std::vector<Case> cases{
        {"no dot", "st01", "", {"Unable to determine source from path:", "st01"}},
        {"ends with a separator",
         join({"st01.sub.dir", ""}),
         "",
         {"Unable to determine source from path:", ""}},
        {"cannot be listed", "st01.gone.dir", "", {"Unable to read folder:", "st01.gone.dir"}},
        {"no numbered file", "st01.none.dir", "", {"No Files found!"}},
        {"gap", "st01.gap.dir", "", {"ERROR: Missing file number:1!"}},
        {"negative number", "st01.neg.dir", "", {"ERROR: Missing file number:1!"}},
        {"plain: a member is a folder",
         "st01.sub.dir",
         "",
         {"Error reading file: ", join({"st01.sub.dir", "F001.BIN"})}},
        {"afs: a member is a folder",
         "tavros2.sub.dir",
         "",
         {"Error reading file: " + join({"tavros2.sub.dir", "F001"})}},
        {"afs: output cannot be created", "tavros2.ok.dir", missing_folder, {"Error creating Archive file."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(create_quietly(c.source, c.target, catalogue), c.expected) << c.what;

    // With the member folder gone, writing into a missing folder fails, names the path on a second
    // line, and leaves no st01.sub behind.
    fs::remove(fs::path("st01.sub.dir") / "F001.BIN");
    EXPECT_EQ(create_quietly("st01.sub.dir", missing_folder),
              (message_list{"Error creating Archive file: ", missing_folder}));
    EXPECT_FALSE(fs::exists("st01.sub"));
}

// The listing's order decides which entry counts as later, so the expected text comes from the
// same listing, with the entry listed second named first.
TEST_F(CreateArchive, DuplicateNumbersNameTheLaterEntryFirst) {
    make_folder("st01.dup.dir", {{"F000.BIN", {1}}, {"f000.txt", {2}}});
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator("st01.dup.dir")) {
        listed.push_back(to_upper_ascii(platform::from_path(entry.path().filename())));
    }
    EXPECT_EQ(create_quietly("st01.dup.dir"),
              (message_list{"ERROR: Duplicate file number:0 found!", listed[1] + " & " + listed[0]}));

    // An alias and an F-number can clash as well. Only the first line is checked, because the
    // order of the two names depends on the listing.
    make_folder("st01.alias.dir", {{"intro.bin", {1}}, {"F005.BIN", {2}}});
    const message_list errors = create_quietly("st01.alias.dir", "", aliases("st01.005=Intro\n"));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "ERROR: Duplicate file number:5 found!");
}

// The second member is missing, so reading fails after the output was opened, and both writers
// remove the partial file. Each entry gives a path and the size planned for it.
TEST_F(CreateArchive, AMemberThatCannotBeReadRemovesTheHalfWrittenArchive) {
    make_folder("parts", {{"a", text_bytes("abc")}});
    std::vector<archive_entry> entries{{join({"parts", "a"}), 3}, {join({"parts", "gone"}), 4}};
    EXPECT_EQ(write_plain_ibis("out.bin", entries),
              (message_list{"Error reading file: ", join({"parts", "gone"})}));
    EXPECT_FALSE(fs::exists("out.bin"));
    EXPECT_EQ(write_ibis_afs("out.afs", entries),
              (message_list{"Error reading file: " + join({"parts", "gone"})}));
    EXPECT_FALSE(fs::exists("out.afs"));
}

// The entry plans 5 bytes but the file holds 3, so the last two bytes are written as zeros. The
// writer fills in the offset, which is 64 for the first plain member.
TEST_F(CreateArchive, AMemberThatShrankIsPaddedWithZeros) {
    make_folder("parts", {{"a", text_bytes("abc")}});
    std::vector<archive_entry> entries{{join({"parts", "a"}), 5}};
    EXPECT_EQ(write_plain_ibis("out.bin", entries), message_list{});
    EXPECT_EQ(entries[0].offset, 64u);
    const bytes archive = afs_test::read_file("out.bin");
    EXPECT_EQ(bytes(archive.begin() + 64, archive.end()), (bytes{'a', 'b', 'c', 0, 0}));
}

// Members are opened by the names the listing gave, so "intro.Bin" matches the alias Intro after
// upper-casing.
TEST_F(CreateArchive, MembersAreReadByTheNamesTheFolderListingGave) {
    // Lower-case names on a file system that tells case apart.
    make_folder("st01.case.dir", {{"f000.bin", text_bytes("lower")}, {"intro.Bin", text_bytes("alias")}});
    EXPECT_EQ(create_quietly("st01.case.dir", "", aliases("st01.001=Intro\n")), message_list{});
    EXPECT_EQ(
        afs_test::read_file("st01.case"),
        build_archive(ArchiveKind::plain_ibis, std::vector<bytes>{text_bytes("lower"), text_bytes("alias")}));
}

// One round trip: the folder to build from, the archive expected next to it, the files put in the
// folder, and the alias text.
struct RoundTrip {
    const char* folder;
    const char* archive;
    std::vector<std::pair<std::string, bytes>> files;
    const char* aliases;
};

TEST_F(CreateArchive, FolderToArchiveToFolderKeepsNamesAndBytes) {
    std::vector<std::pair<std::string, bytes>> many;
    for (std::size_t i = 0; i < 12; ++i)
        many.emplace_back("F" + member_number_text(i) + ".BIN", bytes(i * 7, static_cast<std::uint8_t>(i)));
    // The cases cover IBIS+AFS with an empty member and members that cross the 2048 padding, plain
    // IBIS named by "!!" aliases, and twelve plain members whose table pushes the data past 64.
    const std::vector<RoundTrip> trips{
        {"tavros2.21D3D8A7.dir",
         "tavros2.21D3D8A7",
         {{"F000.BIN", bytes(3000, 1)},
          {"INTRO.BIN", {}},
          {"F002.BIN", text_bytes("tail")},
          {"STAGE00.BIN", bytes(2048, 4)}},
         "007=Other\n001=Intro\n003=Stage!!\n"},
        {"st01.abc.dir",
         "st01.abc",
         {{"STAGE00.BIN", text_bytes("abc")}, {"STAGE01.BIN", text_bytes("12345")}},
         "st01.000=Stage!!\nst01.001=Stage!!\n"},
        {"st02.many.dir", "st02.many", many, ""},  // more than 7 plain members
    };
    for (const RoundTrip& trip : trips) {
        SCOPED_TRACE(trip.folder);
        const AliasCatalogue catalogue = aliases(trip.aliases);
        make_folder(trip.folder, trip.files);
        ASSERT_EQ(create_quietly(trip.folder, "", catalogue), message_list{});

        testing::internal::CaptureStdout();
        const ExtractResult result = extract_archive(trip.archive, "back", catalogue);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(result.errors, message_list{});
        std::vector<std::string> names;
        // Extraction must give back every file under its original name, and the sorted listing
        // must hold nothing else.
        for (const auto& [name, data] : trip.files) {
            names.push_back(name);
            EXPECT_EQ(afs_test::read_file(fs::path("back") / name), data) << name;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(afs_test::folder_names("back"), names);

        // And back again: the same bytes.
        ASSERT_EQ(create_quietly("back", "again.bin", catalogue).size(), 2u);  // "back" has no archive name
        // Renaming also clears "back" for the next trip. Its new name yields the archive's own
        // name again, so the rebuild must match the first archive byte for byte.
        fs::rename("back", std::string(trip.archive) + ".dir2");
        ASSERT_EQ(create_quietly(std::string(trip.archive) + ".dir2", "again.bin", catalogue),
                  message_list{});
        EXPECT_EQ(afs_test::read_file("again.bin"), afs_test::read_file(trip.archive));
        fs::remove_all(std::string(trip.archive) + ".dir2");
    }
}

}  // namespace
}  // namespace afs
