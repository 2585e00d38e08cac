/*
 * Tests the pieces of mod creation: name sanitising, key checks, placing mod files on game file
 * keys, detecting shared paths, the description JSON, the archiver command and reading the key
 * list. The create_mod feature itself is driven by scripted input, checking its console text and
 * which folders remain. The staging folder modtmpfolder is gone afterwards in each test except the
 * one with an empty source folder.
 */
#include "mod_manager/mods_and_backups/mod_package.h"

#include "console_kit/tests/console_output.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

// Only exact upper-case device names gain an underscore; lower case, COM0, an extension or a
// trailing space leave the name alone. Reserved punctuation and bytes below 0x20 become '_' one
// for one, and 0x7f is kept. Each byte of a multi-byte UTF-8 sequence becomes '_', so two bytes
// give "__".
TEST(SafeFileNameTest, ReservedBytesAndDeviceNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"CON", "CON_"},
        {"PRN", "PRN_"},
        {"AUX", "AUX_"},
        {"NUL", "NUL_"},
        {"COM1", "COM1_"},
        {"COM9", "COM9_"},
        {"LPT1", "LPT1_"},
        {"LPT9", "LPT9_"},
        {"con", "con"},
        {"COM0", "COM0"},
        {"CON.MOD", "CON.MOD"},
        {"CON ", "CON "},
        {"\"*/:<>?\\|", "_________"},
        {"a/b:c", "a_b_c"},
        {"tab\there\x1f", "tab_here_"},
        {"del\x7f", "del\x7f"},
        {"\xc3\xa9t\xc3\xa9", "__t__"},
        {" - ", " - "},
        {"", ""},
    };
    for (const auto& [text, safe] : cases) EXPECT_EQ(safe_file_name(text), safe) << text;
}

// A usable key is a relative file path with either separator. A ".." step, a drive, a leading or
// trailing separator, a colon, or an empty key is refused.
TEST(ModPlacementTest, UsableKeys) {
    const std::pair<std::string, bool> cases[] = {
        {"nativeDX11x64\\arc\\pc\\chr.arc", true},
        {"a.arc", true},
        {"a/b.arc", true},
        {"..\\..\\evil.arc", false},
        {"nativeDX11x64\\..\\..\\evil.arc", false},
        {"C:\\evil.arc", false},
        {"\\abs.arc", false},
        {"/abs.arc", false},
        {"folder\\", false},
        {"a.arc:stream", false},
        {"", false},
    };
    for (const auto& [key, usable] : cases) EXPECT_EQ(is_package_path(key), usable) << key;
}

// The first usable key containing the file name, compared without letter case, wins, even as a
// bare substring such as "Main". A name found in no key targets itself, with found set to false.
TEST(ModPlacementTest, FirstKeyHoldingTheNameInAnyCaseWins) {
    const std::vector<std::string> keys = {"..\\evil.arc", "data\\ab.arc", "data\\b.arc",
                                           "nativeDX11x64\\arc\\pc\\chr_Main.arc", "ok\\evil.arc"};
    struct Case {
        const char* file;
        const char* target;
        bool found;
    };
    const Case cases[] = {
        {"CHR_main.ARC", "nativeDX11x64\\arc\\pc\\chr_Main.arc", true},
        {"b.arc", "data\\ab.arc", true},  // contained in an earlier key, though a later one ends with it
        {"Main", "nativeDX11x64\\arc\\pc\\chr_Main.arc", true},
        {"evil.arc", "ok\\evil.arc", true},  // the key leading outside the package is passed over
        {"readme.txt", "readme.txt", false},
    };
    for (const Case& c : cases) {
        // found is preset to the opposite answer, so the test shows place_mod_file writes it each
        // time.
        bool found = !c.found;
        const mod_file placed = place_mod_file(c.file, keys, found);
        EXPECT_EQ(placed.file_name, c.file);
        EXPECT_EQ(placed.target, c.target) << c.file;
        EXPECT_EQ(found, c.found) << c.file;
    }
}

// Only targets reached by two or more files form a group. Groups follow the order of their first
// file, and files keep their selection order inside a group. Either separator matches the other,
// while keys that differ only in letter case share a path only on Windows.
TEST(ModPlacementTest, FilesThatGoToOnePathAreGroupedInSelectionOrder) {
    const std::string stage = "nativeDX11x64\\arc\\pc\\stage01.arc";
    struct Case {
        const char* what;
        std::vector<mod_file> files;
        std::vector<std::vector<std::string>> groups;  // the file names of each group
    };
    const Case cases[] = {
        {"one key each", {{"stage01.arc", stage}, {"chr.arc", "nativeDX11x64\\arc\\pc\\chr.arc"}}, {}},
        {"a short name found in a longer one",
         {{"stage01.arc", stage}, {"readme.txt", "readme.txt"}, {"01.arc", stage}, {"1.arc", stage}},
         {{"stage01.arc", "01.arc", "1.arc"}}},
        {"two groups, ordered by their first file",
         {{"b.arc", "x\\b.arc"}, {"a.arc", "x\\a.arc"}, {"A.arc", "x\\a.arc"}, {"B.arc", "x\\b.arc"}},
         {{"b.arc", "B.arc"}, {"a.arc", "A.arc"}}},
        {"either separator", {{"a.arc", "x\\a.arc"}, {"b.arc", "x/a.arc"}}, {{"a.arc", "b.arc"}}},
        {"keys that differ in letter case",
         {{"a.arc", "x\\Stage.arc"}, {"b.arc", "X\\stage.ARC"}},
         platform::is_windows ? std::vector<std::vector<std::string>>{{"a.arc", "b.arc"}}
                              : std::vector<std::vector<std::string>>{}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> groups;
        for (const std::vector<mod_file>& group : files_sharing_a_path(c.files)) {
            groups.emplace_back();
            for (const mod_file& file : group) groups.back().push_back(file.file_name);
        }
        EXPECT_EQ(groups, c.groups) << c.what;
    }
}

// Members are sorted by key, indented four spaces per level and broken with CRLF, with no final
// break. Strings get JSON escapes, and "files" lists each target path rather than the mod file
// name.
TEST(ModDescriptionTest, LayoutIsIndentFourSortedCrLfWithoutFinalBreak) {
    const std::string text = mod_description_text(
        "A/B", "My \"mod\"", "line\tone", {{"x.arc", "nativeDX11x64\\arc\\pc\\x.arc"}, {"y.txt", "y.txt"}});
    EXPECT_EQ(text,
              "{\r\n"
              "    \"author\": \"A/B\",\r\n"
              "    \"date\": \"Oct 17 2024\",\r\n"
              "    \"description\": \"line\\tone\",\r\n"
              "    \"files\": [\r\n"
              "        \"nativeDX11x64\\\\arc\\\\pc\\\\x.arc\",\r\n"
              "        \"y.txt\"\r\n"
              "    ],\r\n"
              "    \"mod_name\": \"My \\\"mod\\\"\"\r\n"
              "}");
}

// The lone byte 0xe9 is not valid UTF-8 and comes out as the three-byte UTF-8 replacement
// character.
TEST(ModDescriptionTest, TextThatIsNotUtf8IsReplacedNotRefused) {
    const std::string text = mod_description_text("caf\xe9", "", "", {{"a", "a"}});
    EXPECT_NE(text.find("\"author\": \"caf\xef\xbf\xbd\""), std::string::npos) << text;
}

// The archive goes into mods_folder under the given name, and its source is everything in the
// staging folder, taken through a wildcard.
TEST(ModZipCommandTest, SevenZipAddsTheStagingFolderContents) {
    EXPECT_EQ(zip_command(" - .MOD"),
              (std::vector<std::string>{sevenzip_exe, "a", "-spe", "-tzip", mods_folder + " - .MOD",
                                        "." + sep + "modtmpfolder" + sep + "*"}));
}

class CreateModTest : public test::WorkFolderTest {
  protected:
    // Each test here expects create_mod to end by throwing FeatureEnded, and returns the console
    // text written until then.
    std::string run_create_mod() {
        console_kit::test::start_capture();
        EXPECT_THROW(create_mod(), FeatureEnded);
        return console_kit::test::captured();
    }
};

TEST_F(CreateModTest, GameFileKeysInListOrder) {
    // Object keys come back sorted by bytes with escapes decoded, and text after the value is
    // ignored. An array gives its indexes as text and a scalar gives no keys. A broken or missing
    // file gives nullopt.
    write_file("object.json", "{\"b\": 1, \"B\": 2, \"a\\\\c\": 3} and more");
    write_file("array.json", "[{}, 4, \"x\"]");
    write_file("scalar.json", "17");
    write_file("broken.json", "{\"b\": ");
    EXPECT_EQ(read_game_file_keys("object.json"), (std::vector<std::string>{"B", "a\\c", "b"}));
    EXPECT_EQ(read_game_file_keys("array.json"), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(read_game_file_keys("scalar.json"), std::vector<std::string>{});
    EXPECT_EQ(read_game_file_keys("broken.json"), std::nullopt);
    EXPECT_EQ(read_game_file_keys("missing.json"), std::nullopt);
}

// A source folder holding only folder.info counts as empty. This path ends before the leftover
// staging folder is removed.
TEST_F(CreateModTest, SourceFolderWithOnlyMarkersCountsAsEmpty) {
    write_file("MOD_FOLDER/folder.info", "");
    write_file("modtmpfolder/left.txt", "from an earlier run");
    const std::string out = run_create_mod();
    EXPECT_NE(out.find("CREATE .MOD FILE"), std::string::npos);
    EXPECT_NE(out.find(" No files found in found in 'MOD_FOLDER'\n"
                       " Place any files that you want to be in your mod in the folder\n \n NOTE:\n"
                       " MODS WITH FILES IN BIN FILES ARE NOT SUPPORTED YET\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(exists("modtmpfolder/left.txt"));
}

// Without the game file list the error is shown, and a staging folder left from an earlier run is
// removed.
TEST_F(CreateModTest, MissingGameFileListIsReportedAndLeftoversRemoved) {
    write_file("MOD_FOLDER/a.arc", "a");
    write_file("modtmpfolder/left.txt", "from an earlier run");
    const std::string out = run_create_mod();
    EXPECT_NE(out.find(" Error loading JSON file: \n " + files_json + "\n"), std::string::npos) << out;
    EXPECT_FALSE(exists("modtmpfolder"));
}

TEST_F(CreateModTest, MenuListsEachFileWithItsPlaceAndBackStagesNothing) {
    write_file("MOD_FOLDER/CHR.arc", "a");
    write_file("MOD_FOLDER/notes.txt", "n");
    write_file(files_json, "{\"nativeDX11x64\\\\arc\\\\pc\\\\chr.arc\": {\"md5\": \"\", \"size\": 1}}");
    // Escape leaves the file menu, so no author is asked for and nothing is staged.
    platform::testing::use_scripted_input("\x1b");
    const std::string out = run_create_mod();
    EXPECT_NE(out.find(" !!! NOTE: MODS WITH FILES IN BIN FILES ARE NOT SUPPORTED YET !!!\n \n"
                       " CREATE A MOD WITH THE FOLLOWING FILES:\n"),
              std::string::npos)
        << out;
    // A file whose name a key contains is shown with its target, and one matching no key is marked
    // not found.
    EXPECT_NE(out.find(" CHR.arc -> nativeDX11x64\\arc\\pc\\chr.arc\n"), std::string::npos);
    EXPECT_NE(out.find(" notes.txt  [NOT FOUND]\n"), std::string::npos);
    EXPECT_NE(out.find("Create Mod"), std::string::npos);
    EXPECT_EQ(out.find("Enter Author Name: "), std::string::npos);
    EXPECT_FALSE(exists("modtmpfolder"));
}

// 01.arc is contained in the stage01 key too, so both files go to one path. create_mod then stops
// before the menu, asks for no author, and creates neither a staging nor a mods folder.
TEST_F(CreateModTest, FilesThatGoToOnePathAreNamedAndNothingIsStaged) {
    write_file("MOD_FOLDER/stage01.arc", "the stage");
    write_file("MOD_FOLDER/01.arc", "01");
    write_file(files_json, "{\"nativeDX11x64\\\\arc\\\\pc\\\\stage01.arc\": {\"md5\": \"\", \"size\": 1}}");
    platform::testing::use_scripted_input("\rme\nmod\n\n");
    const std::string out = run_create_mod();
    const std::string stage = "nativeDX11x64\\arc\\pc\\stage01.arc";
    EXPECT_NE(out.find(" !!! THESE FILES GO TO ONE PATH, SO NO MOD CAN BE CREATED: !!!\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(" -> " + stage + "\n Leave one file for each path in 'MOD_FOLDER'"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("Create Mod"), std::string::npos);
    EXPECT_EQ(out.find("Enter Author Name: "), std::string::npos);
    EXPECT_FALSE(exists("modtmpfolder"));
    EXPECT_FALSE(exists("mods"));
}

TEST_F(CreateModTest, ArchiverThatCannotRunIsReportedAndStagingRemoved) {
    write_file("MOD_FOLDER/a.arc", "a");
    write_file(files_json, "{}");
    std::filesystem::create_directories("mods");
    // The first key answers the menu, then the author, mod name and description lines follow. The
    // archive is named "author - name.MOD".
    platform::testing::use_scripted_input("\rMe\nMine\nAll of it\n");
    const std::string out = run_create_mod();
    EXPECT_NE(out.find("Enter Author Name: Enter Mod Name: Enter Mod Description:  ... CREATING MODFILE: Me "
                       "- Mine.MOD ... \n"),
              std::string::npos)
        << out;
    // With the archiver not running, the failure names the intended archive. The staging folder is
    // removed and the source file is kept.
    EXPECT_NE(out.find(" FAILED TO CREATE MOD FILE:\n " + mods_folder + "Me - Mine.MOD\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find(" ... DONE ... "), std::string::npos);
    EXPECT_FALSE(exists("modtmpfolder"));
    EXPECT_TRUE(exists("MOD_FOLDER/a.arc"));
}

// Off Windows, a name holding backslashes is a single file. It matches no key and is not written
// outside the staging folder, so no escaped.txt appears in the work folder.
TEST_F(CreateModTest, FileNameWithBackslashesStaysInsideTheStagingFolder) {
    if (platform::is_windows) GTEST_SKIP() << "a backslash cannot stand in a Windows file name";
    write_file("MOD_FOLDER/..\\escaped.txt", "e");
    write_file(files_json, "{}");
    platform::testing::use_scripted_input("\r\n\n\n");
    const std::string out = run_create_mod();
    EXPECT_NE(out.find(" ..\\escaped.txt  [NOT FOUND]\n"), std::string::npos) << out;
    EXPECT_FALSE(exists("escaped.txt"));
    EXPECT_FALSE(exists("modtmpfolder"));
}

}  // namespace
}  // namespace mod_manager
