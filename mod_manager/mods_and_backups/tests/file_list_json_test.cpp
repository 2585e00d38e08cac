/*
 * Tests JSON file lists of a folder tree. write_file_list records each file's MD5 and size under
 * its backslash-separated relative path. compare_folders compares two trees directly, while
 * check_folder_against_list and find_modified_files compare a tree with a written list. Results
 * are sorted before comparison because their order is not checked.
 */
#include "mod_manager/mods_and_backups/file_list_json.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "console_kit/tests/console_output.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/tests/work_folder.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

class FileListTest : public test::WorkFolderTest {};

constexpr const char* md5_empty = "d41d8cd98f00b204e9800998ecf8427e";
constexpr const char* md5_abc = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* md5_x = "9dd4e461268c8034f5c8564e155c67a6";

// One expected list member: the name at three spaces, md5 and size at six, CRLF line ends, and a
// comma unless it is the last member. quoted_name must already be JSON-escaped.
std::string entry(const std::string& quoted_name, const char* md5, int size, bool last) {
    return "   \"" + quoted_name + "\": {\r\n      \"md5\": \"" + md5 +
           "\",\r\n      \"size\": " + std::to_string(size) + "\r\n   }" + (last ? "" : ",") + "\r\n";
}

// Order is by raw bytes, so "B.txt" (0x42) precedes "a.txt" (0x61) and "s\\t\\..." precedes
// "s\\x.txt" since 't' < 'x'. The empty folder adds nothing, and the UTF-8 name stays unescaped.
TEST_F(FileListTest, TreeIsWrittenSortedByBytesWithBackslashPaths) {
    write_file("game/a.txt", "abc");
    write_file("game/B.txt", "");
    write_file("game/bee.txt", "x");
    write_file("game/s/x.txt", "abc");
    std::filesystem::create_directories("game/s/t");
    std::ofstream(platform::to_path("game/s/t/deep \xc3\xa9.bin"), std::ios::binary) << "x";  // a UTF-8 name
    std::filesystem::create_directories("game/empty");
    write_file_list("game", "output.json");
    EXPECT_EQ(read_file("output.json"),
              "{\r\n" + entry("B.txt", md5_empty, 0, false) + entry("a.txt", md5_abc, 3, false) +
                  entry("bee.txt", md5_x, 1, false) + entry("s\\\\t\\\\deep \xc3\xa9.bin", md5_x, 1, false) +
                  entry("s\\\\x.txt", md5_abc, 3, true) + "}\r\n");
}

// A tree without files, even one with nested folders, is written as null followed by CRLF.
TEST_F(FileListTest, FolderWithoutFilesGivesNull) {
    std::filesystem::create_directories("empty");
    std::filesystem::create_directories("folders_only/a/b");
    for (const char* folder : {"empty", "folders_only"}) {
        write_file_list(folder, "list.json");
        EXPECT_EQ(read_file("list.json"), "null\r\n") << folder;
    }
}

// The output's parent folder is not created, so nothing appears.
TEST_F(FileListTest, OutputThatCannotBeCreatedGetsNothing) {
    write_file("game/a.txt", "abc");
    write_file_list("game", "missing_folder/list.json");
    EXPECT_FALSE(exists("missing_folder"));
}

TEST_F(FileListTest, NamesAreEscapedAsJsonStrings) {
    if (platform::is_windows) GTEST_SKIP() << "these bytes cannot stand in Windows file names";
    write_file("game/q\"t\tc\x01.bin", "abc");
    write_file("game/del\x7f.bin", "abc");
    write_file_list("game", "list.json");
    EXPECT_EQ(read_file("list.json"), "{\r\n" + entry("del\x7f.bin", md5_abc, 3, false) +
                                          entry("q\\\"t\\tc\\u0001.bin", md5_abc, 3, true) + "}\r\n");
}

// Files of "a" that are missing from or differ in "b" come first, then files found only in "b".
// Equal files are left out.
TEST_F(FileListTest, CompareFoldersListsDifferencesThenFilesOnlyInB) {
    write_file("a/same.txt", "abc");
    write_file("a/diff.txt", "abc");
    write_file("a/onlyA.txt", "");
    write_file("a/sub/x.bin", "x");
    write_file("b/same.txt", "abc");
    write_file("b/diff.txt", "abd");
    write_file("b/onlyB.txt", "");
    write_file("b/sub/x.bin", "x");
    write_file("b/z/onlyB2.txt", "");
    EXPECT_EQ(compare_folders("a", "b"),
              (std::vector<std::string>{"diff.txt", "onlyA.txt", "onlyB.txt", "z\\onlyB2.txt"}));
    EXPECT_TRUE(compare_folders("a", "a").empty());
    EXPECT_EQ(md5_map_of_folder("a").at("sub\\x.bin"), md5_x);
}

// changed.txt keeps its 3 bytes but not its content, and grown.txt grows to 4. sub/gone.txt exists
// only in the list and sub/new.txt only in the target.
class FolderAgainstListTest : public FileListTest {
  protected:
    void SetUp() override {
        FileListTest::SetUp();
        write_file("ref/keep.txt", "abc");
        write_file("ref/grown.txt", "abc");
        write_file("ref/changed.txt", "abc");
        write_file("ref/sub/gone.txt", "x");
        write_file_list("ref", "list.json");
        write_file("target/keep.txt", "abc");
        write_file("target/grown.txt", "abcd");
        write_file("target/changed.txt", "abd");
        write_file("target/sub/new.txt", "x");
    }
};

// grown.txt differs in both size and digest but gets only the size reason.
TEST_F(FolderAgainstListTest, CheckNamesEveryKindOfDifference) {
    auto found = check_folder_against_list("target", "list.json");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (path_reasons{{"changed.txt", "MD5 mismatch"},
                                   {"grown.txt", "File size mismatch"},
                                   {"sub\\gone.txt", "File missing in target folder"},
                                   {"sub\\new.txt", "Extra file"}}));
}

TEST_F(FolderAgainstListTest, DigestsAreComparedExactlyAndTrailingTextIsIgnored) {
    std::string list = read_file("list.json");
    const std::string md5_member = "\"md5\": \"";
    for (std::size_t at = list.find(md5_member); at != std::string::npos;
         at = list.find(md5_member, at + 1)) {
        for (std::size_t i = at + md5_member.size(); i < at + md5_member.size() + 32; ++i) {
            list[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(list[i])));
        }
    }
    write_file("upper.json", list + " trailing text {");
    auto found = check_folder_against_list("target", "upper.json");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (path_reasons{{"changed.txt", "MD5 mismatch"},
                                   {"grown.txt", "File size mismatch"},
                                   {"keep.txt", "MD5 mismatch"},
                                   {"sub\\gone.txt", "File missing in target folder"},
                                   {"sub\\new.txt", "Extra file"}}));
}

// A missing size or a non-object entry counts as a size mismatch. changed.txt, absent from this
// list, is extra, and nothing is reported as missing.
TEST_F(FolderAgainstListTest, EntriesLackingMembersAndOtherTopLevelsAreDifferences) {
    write_file("odd.json",
               "{\"keep.txt\": {\"md5\": \"900150983cd24fb0d6963f7d28e17f72\"}, \"grown.txt\": 7}");
    auto found = check_folder_against_list("target", "odd.json");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (path_reasons{{"changed.txt", "Extra file"},
                                   {"grown.txt", "File size mismatch"},
                                   {"keep.txt", "File size mismatch"},
                                   {"sub\\new.txt", "Extra file"}}));
    // An array gives no entries, so every target file is extra.
    write_file("array.json", "[1, 2]");
    found = check_folder_against_list("target", "array.json");
    ASSERT_EQ(found.size(), 4u);
    for (const auto& [path, reason] : found) EXPECT_EQ(reason, "Extra file") << path;
}

// Missing and truncated lists give empty results and one stderr line each. find_modified_files
// words its message differently.
TEST_F(FolderAgainstListTest, UnreadableListsAreReportedAndGiveNothing) {
    write_file("broken.json", "{\"keep.txt\": ");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(check_folder_against_list("target", "none.json").empty());
    EXPECT_TRUE(check_folder_against_list("target", "broken.json").empty());
    EXPECT_TRUE(find_modified_files("target" + sep, "none.json").empty());
    EXPECT_EQ(test::captured_errors(),
              "Error: Unable to open JSON file: none.json\nError: Unable to read JSON file: broken.json\n"
              "Error: Could not open JSON file: none.json\n");
}

// The folder text ends with the separator, and results carry full paths. Changes are marked "
// (modified)" with a leading space, and listed files missing from the folder are not reported.
TEST_F(FolderAgainstListTest, ModifiedFilesAreNamedByFullPath) {
    const std::string folder = "target" + sep;
    console_kit::test::start_capture();
    auto found = find_modified_files(folder, "list.json");
    EXPECT_EQ(console_kit::test::captured(), "Loaded JSON with 4 entries.\n");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (path_reasons{{folder + "changed.txt", " (modified)"},
                                   {folder + "grown.txt", " (modified)"},
                                   {folder + "sub" + sep + "new.txt", "extra file"}}));
}

// Without the final separator no name matches a list key, so all four files come back as extra.
TEST_F(FolderAgainstListTest, FolderTextWithoutFinalSeparatorMatchesNothing) {
    console_kit::test::start_capture();
    auto found = find_modified_files("target", "list.json");
    console_kit::test::captured();
    ASSERT_EQ(found.size(), 4u);
    for (const auto& [path, mark] : found) EXPECT_EQ(mark, "extra file") << path;
}

}  // namespace
}  // namespace mod_manager
