// Unpacking archives from files: naming, the kind and base, the output folder and every failure.
#include "afs_tool/extract_archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "afs_tool/ibis_format.h"
#include "test_support.h"

namespace afs {
namespace {

namespace fs = std::filesystem;
using afs_test::bytes;
using afs_test::text_bytes;

// Two members, "abc" and "12345", in plain IBIS layout: a two-entry table ends at 8 + 8 × 2 = 24,
// which is inside the 64-byte header, so the data starts at 64 and the file is 72 bytes long.
const bytes plain_two =
    build_archive(ArchiveKind::plain_ibis, std::vector<bytes>{text_bytes("abc"), text_bytes("12345")});

// Captures the progress text and throws it away, so tests that only check errors and counts keep
// the log quiet; an empty target means the default folder, the source path plus ".dir".
ExtractResult extract_quietly(const std::string& source, const std::string& target = {},
                              const AliasCatalogue& catalogue = {}) {
    testing::internal::CaptureStdout();
    ExtractResult result = extract_archive(source, target, catalogue);
    // The text is dropped, but the call is still needed to end the capture before the next capture
    // starts.
    testing::internal::GetCapturedStdout();
    return result;
}

// Each test runs inside a fresh WorkFolder that is the working folder, so the relative names below
// land in a temporary folder that is removed afterwards.
class ExtractArchive : public testing::Test {
  protected:
    afs_test::WorkFolder work;
};

// With no target, the first line names the source as given, then "-" and its upper-cased stem, and
// the second line names the full output folder; members without an alias become F plus a
// three-digit index plus ".BIN".
TEST_F(ExtractArchive, UnpacksAPlainArchiveBesideItself) {
    afs_test::write_file("st01.bin", plain_two);
    testing::internal::CaptureStdout();
    const ExtractResult result = extract_archive("st01.bin", "", {});
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result.errors, message_list{});
    EXPECT_EQ(result.written, 2u);
    // The folder path in the report is absolute, so it is built from the work root, converted the
    // same way platform paths are printed.
    const std::string folder = platform::from_path(work.root() / "st01.bin") + ".dir";
    EXPECT_EQ(output, " ... EXTRACTING FILE: st01.bin-ST01 ... \n ... EXTRACTED: 2 ST01 FILE(S) TO " +
                          folder + " ... \n");
    EXPECT_EQ(afs_test::folder_names("st01.bin.dir"), (std::vector<std::string>{"F000.BIN", "F001.BIN"}));
    EXPECT_EQ(afs_test::read_file(fs::path("st01.bin.dir") / "F000.BIN"), text_bytes("abc"));
    EXPECT_EQ(afs_test::read_file(fs::path("st01.bin.dir") / "F001.BIN"), text_bytes("12345"));
}

// The alias key is the lower-case archive name and member index, so "st01.001" renames member 1 of
// "St01.bin" to STAGE.BIN while member 0 keeps F000.BIN; the "st02" line matches nothing here.
TEST_F(ExtractArchive, NamesMembersByTheArchivesAliases) {
    AliasCatalogue catalogue;
    ASSERT_EQ(read_alias_text("st01.001=Stage\nst02.000=Other\n", catalogue), message_list{});
    afs_test::write_file("St01.bin", plain_two);
    EXPECT_EQ(extract_quietly("St01.bin", "out", catalogue).errors, message_list{});
    EXPECT_EQ(afs_test::folder_names("out"), (std::vector<std::string>{"F000.BIN", "STAGE.BIN"}));
}

// A file name without a dot gives TAVROS2, and so does the afs_one data under any name; data with
// "AFS" at 64 is read as IBIS+AFS even when those bytes are only member text.
TEST_F(ExtractArchive, ArchiveNameAndKindFollowTheFileNameAndTheAfsMarker) {
    const bytes afs_one = build_archive(ArchiveKind::ibis_afs, std::vector<bytes>{text_bytes("x")});
    const bytes plain_with_marker =
        build_archive(ArchiveKind::plain_ibis, std::vector<bytes>{text_bytes("AFS!")});
    struct Case {
        const char* file;
        const bytes* data;
        const char* name_from_file;
        const char* archive;  // as unpacked; nullptr: read as IBIS+AFS and found damaged
    };
    const std::vector<Case> cases{
        {"tavros2.21D3D8A7", &afs_one, "TAVROS2", "TAVROS2"},
        {"TaVrOs2.bin", &afs_one, "TAVROS2", "TAVROS2"},
        {"noextension", &afs_one, "TAVROS2", "TAVROS2"},
        {"st01.bin", &afs_one, "ST01", "TAVROS2"},  // "AFS" at 64 wins over the name
        {"ab12.BIN", &plain_two, "AB12", "AB12"},
        {"x.bin", &plain_with_marker, "X", nullptr},  // member data that happens to begin with "AFS"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        afs_test::write_file(c.file, *c.data);
        EXPECT_EQ(archive_name_of_file(c.file), c.name_from_file);
        testing::internal::CaptureStdout();
        // Each case gets its own output folder, so members left by one case cannot satisfy the
        // next.
        const ExtractResult result = extract_archive(c.file, std::string(c.file) + ".out", {});
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find(std::string("EXTRACTING FILE: ") + c.file + "-" + c.name_from_file + " ... "),
                  std::string::npos);
        if (c.archive == nullptr) {
            EXPECT_EQ(result.errors.at(0), "ERROR: DAMAGED ARCHIVE");
            continue;
        }
        EXPECT_EQ(result.errors, message_list{});
        // plain_two holds two members, and the other archives that unpack hold one.
        const std::size_t members = c.data == &plain_two ? 2 : 1;
        EXPECT_NE(output.find(" ... EXTRACTED: " + std::to_string(members) + " " + c.archive +
                              " FILE(S) TO " + c.file + ".out ... "),
                  std::string::npos)
            << output;
    }
}

// The name has no dot, so it becomes TAVROS2 and the file is read as IBIS+AFS from 64; the bytes
// there are member text, so the count read from them runs the table past the 72-byte end.
TEST_F(ExtractArchive, APlainArchiveWithoutADotInItsNameIsReadFrom64) {
    afs_test::write_file("plain", plain_two);
    const ExtractResult result = extract_quietly("plain");
    EXPECT_EQ(result.errors, (message_list{"ERROR: DAMAGED ARCHIVE", "plain",
                                           "The file table runs past the end of the file."}));
    EXPECT_FALSE(fs::exists("plain.dir"));
}

TEST_F(ExtractArchive, EdgeSizes) {
    // Count 0: the folder is made and nothing written.
    afs_test::write_file("empty.bin", build_archive(ArchiveKind::plain_ibis, std::vector<bytes>{}));
    ExtractResult result = extract_quietly("empty.bin");
    EXPECT_EQ(result.errors, message_list{});
    EXPECT_EQ(result.written, 0u);
    EXPECT_TRUE(fs::is_directory("empty.bin.dir"));

    // 65 bytes: the "AFS" read meets the end of the file.
    const bytes tiny = build_archive(ArchiveKind::plain_ibis, std::vector<bytes>{text_bytes("Q")});
    // One header of 64 bytes plus one member byte: the three-byte "AFS" check at 64 finds only one
    // byte, so the file must still be read as plain IBIS.
    ASSERT_EQ(tiny.size(), 65u);
    afs_test::write_file("tiny.bin", tiny);
    EXPECT_EQ(extract_quietly("tiny.bin").written, 1u);
    EXPECT_EQ(afs_test::read_file(fs::path("tiny.bin.dir") / "F000.BIN"), text_bytes("Q"));

    // Members of size 0 become empty files.
    afs_test::write_file("zero.bin", build_archive(ArchiveKind::plain_ibis, std::vector<bytes>{{}, {}}));
    EXPECT_EQ(extract_quietly("zero.bin").written, 2u);
    EXPECT_TRUE(afs_test::read_file(fs::path("zero.bin.dir") / "F001.BIN").empty());
}

// Runs twice into a folder that already exists: the existing, longer F000.BIN is cut down to
// "abc", and a file the archive does not name is left alone.
TEST_F(ExtractArchive, UnpackingTwiceReplacesTheMembersAndLeavesOtherFiles) {
    afs_test::write_file("st01.bin", plain_two);
    fs::create_directory("out");
    afs_test::write_file(fs::path("out") / "F000.BIN", "older and longer");
    afs_test::write_file(fs::path("out") / "NOTES.TXT", "mine");
    EXPECT_EQ(extract_quietly("st01.bin", "out").errors, message_list{});
    EXPECT_EQ(extract_quietly("st01.bin", "out").errors, message_list{});
    EXPECT_EQ(afs_test::read_file(fs::path("out") / "F000.BIN"), text_bytes("abc"));
    EXPECT_EQ(afs_test::read_file(fs::path("out") / "NOTES.TXT"), text_bytes("mine"));
}

TEST_F(ExtractArchive, FailureMessages) {
    afs_test::write_file("st01.bin", plain_two);
    afs_test::write_file("short.bin", "IBI");
    afs_test::write_file("text.bin", "Hello, world");
    afs_test::write_file("afile", "x");
    // The path is joined with the platform separator, so the expected message holds the path text
    // exactly as it was passed.
    const std::string missing_parent = afs_test::join({"no", "such", "folder"});
    const std::string under_a_file = afs_test::join({"afile", "out"});
    struct Case {
        const char* what;
        std::string source;
        std::string target;
        message_list expected;
    };
    const std::vector<Case> cases{
        {"missing source", "gone.bin", "", {"Unable to locate file:", "gone.bin"}},
        {"shorter than the magic", "short.bin", "", {"This does not appear to be a TAVROC IBIS/AFS file!"}},
        {"no magic", "text.bin", "", {"This does not appear to be a TAVROC IBIS/AFS file!"}},
        {"parent folder missing", "st01.bin", missing_parent, {"ERROR CREATING FOLDER" + missing_parent}},
        {"target is a file", "st01.bin", "afile", {"ERROR CREATING FOLDER" + std::string("afile")}},
        {"target under a file", "st01.bin", under_a_file, {"ERROR CREATING FOLDER" + under_a_file}},
    };
    for (const Case& c : cases) EXPECT_EQ(extract_quietly(c.source, c.target).errors, c.expected) << c.what;
    // Text that is not an archive is refused before any folder is made.
    EXPECT_FALSE(fs::exists("text.bin.dir"));
}

// A folder named F001.BIN blocks member 1; the run stops there with F000.BIN written, written
// counts only the members finished, and the message names the member file without its folder.
TEST_F(ExtractArchive, AMemberFileThatCannotBeCreatedStopsTheRun) {
    afs_test::write_file("st01.bin", plain_two);
    fs::create_directories(fs::path("out") / "F001.BIN");  // a folder where the member should go
    const ExtractResult result = extract_quietly("st01.bin", "out");
    EXPECT_EQ(result.errors, (message_list{"Error creating file: ", "F001.BIN"}));
    EXPECT_EQ(result.written, 1u);
    EXPECT_EQ(afs_test::read_file(fs::path("out") / "F000.BIN"), text_bytes("abc"));
}

// The aliases try separators, parent steps, roots, a drive prefix and a device name; whatever the
// outcome, the working folder must hold only "deep", and "deep" only "er".
TEST_F(ExtractArchive, AliasNamesNeverWriteOutsideTheOutputFolder) {
    for (const char* alias : {"..\\..\\evil", "../../evil", "/evil", "\\evil", "c:evil", "con", ".."}) {
        SCOPED_TRACE(alias);
        AliasCatalogue catalogue;
        ASSERT_EQ(read_alias_text(std::string("st01.001=") + alias + "\n", catalogue), message_list{});
        fs::create_directories(fs::path("deep") / "er");
        afs_test::write_file(fs::path("deep") / "er" / "st01.bin", plain_two);
        const std::string source = afs_test::join({"deep", "er", "st01.bin"});
        const std::string out = afs_test::join({"deep", "er", "out"});
        const ExtractResult result = extract_quietly(source, out, catalogue);
        // The expected error holds the name the run tried to create, whatever member_file_name
        // makes of the alias.
        const std::string name = member_file_name(catalogue, "ST01", 1);
        if (std::string_view(alias) == "..") {
            EXPECT_EQ(result.errors, message_list{});  // "...BIN" is a plain file name
        } else {
            EXPECT_EQ(result.errors, (message_list{"Error creating file: ", name}));
            EXPECT_EQ(result.written, 1u);
        }
        EXPECT_EQ(afs_test::folder_names("."), (std::vector<std::string>{"deep"}));
        EXPECT_EQ(afs_test::folder_names("deep"), (std::vector<std::string>{"er"}));
        // Removed each round, so the next alias starts with no output folder or files left over.
        fs::remove_all("deep");
    }
}

TEST_F(ExtractArchive, DamagedTablesAreReportedBeforeAnythingIsWritten) {
    bytes absurd_count = plain_two;
    // The count word sits at 4; 8 + 8 × 0x7FFFFFFF bytes of table are far past the 72-byte file.
    afs_test::put32(absurd_count, 4, 0x7FFFFFFF);
    bytes past_the_end = plain_two;
    afs_test::put32(past_the_end, 16, 0xFFFFFFF0);  // member 1's offset
    bytes cut = plain_two;
    // Member 0 occupies 64 to 67 and member 1 occupies 67 to 72, so 70 bytes keep only 3 of member
    // 1's 5 bytes.
    cut.resize(70);  // member 1 is cut short
    bytes afs_cut = build_archive(ArchiveKind::ibis_afs, std::vector<bytes>{text_bytes("x")});
    // Member 0 sits at AFS offset 0x80000, which is file offset 0x80040, so cutting there drops
    // its one byte and leaves the full header.
    afs_cut.resize(0x80040);
    struct Case {
        const char* file;
        const bytes* data;
        const char* detail;
    };
    const std::vector<Case> cases{
        {"count.bin", &absurd_count, "The file table runs past the end of the file."},
        {"offset.bin", &past_the_end, "File 001 runs past the end of the file."},
        {"cut.bin", &cut, "File 001 runs past the end of the file."},
        {"tavros2.cut", &afs_cut, "File 000 runs past the end of the file."},
    };
    for (const Case& c : cases) {
        afs_test::write_file(c.file, *c.data);
        EXPECT_EQ(extract_quietly(c.file).errors, (message_list{"ERROR: DAMAGED ARCHIVE", c.file, c.detail}))
            << c.file;
        // No folder exists, so the table checks run before anything is created.
        EXPECT_FALSE(fs::exists(std::string(c.file) + ".dir")) << c.file;
    }
}

TEST_F(ExtractArchive, ArchivesOfMoreThan1000MembersAreRefused) {
    // 1001 empty members; names have three digits, so the count is refused before any folder is
    // made.
    afs_test::write_file("big.bin", build_archive(ArchiveKind::plain_ibis, std::vector<bytes>(1001)));
    EXPECT_EQ(extract_quietly("big.bin").errors, (message_list{"ERROR: TOO MANY FILES IN ARCHIVE", "big.bin",
                                                               "1001 files; only 000 to 999 can be named."}));
    EXPECT_FALSE(fs::exists("big.bin.dir"));

    afs_test::write_file("full.bin",
                         build_archive(ArchiveKind::plain_ibis, std::vector<bytes>(1000, bytes{7})));
    EXPECT_EQ(extract_quietly("full.bin").written, 1000u);
    EXPECT_TRUE(fs::exists(fs::path("full.bin.dir") / "F999.BIN"));
}

}  // namespace
}  // namespace afs
