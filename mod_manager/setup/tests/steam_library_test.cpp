/*
 * Checks the key-value reader behind Steam's library files, and the Linux lookup that turns a home
 * folder and an app id into the game's folder. parse_key_values is given text with quotes,
 * escapes, comments, nesting and damage. library_paths and manifest_install_folder are tried on
 * both list forms and on installdir values that are not plain folder names. The fixture builds a
 * home whose Steam folder lists a second library holding the manifest and the game, then runs
 * steam_install_folders and detect_game_folder over it.
 */
#include "mod_manager/setup/steam_library.h"

#include "mod_manager/setup/game_folder.h"
#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

TEST(KeyValueText, ReadsQuotedAndBareTokensBlocksEscapesAndComments) {
    // One top block holds a quoted pair with escapes, a bare pair with a trailing comment, and a
    // nested block; the first comment line gives no pair.
    const auto pairs = parse_key_values(
        "// written by Steam\n"
        "\"Outer\"\n{\n\t\"name\"\t\t\"a \\\"quoted\\\" \\\\ word\"\n"
        "\tbare value // a comment\n\t\"inner\" { \"k\" \"v\" }\n}\n");
    ASSERT_EQ(pairs.size(), 1u);
    ASSERT_TRUE(pairs[0].is_block);
    // find matches the key in any letter case.
    ASSERT_NE(pairs[0].find("NAME"), nullptr);
    // "\\\"" and "\\\\" inside quotes become a quote and a backslash.
    EXPECT_EQ(pairs[0].find("name")->value, "a \"quoted\" \\ word");
    ASSERT_NE(pairs[0].find("bare"), nullptr);
    // The bare value ends at the blank before "//", and the comment is skipped.
    EXPECT_EQ(pairs[0].find("bare")->value, "value");
    ASSERT_NE(pairs[0].find("inner"), nullptr);
    EXPECT_EQ(pairs[0].find("inner")->find("k")->value, "v");
}

TEST(KeyValueText, DamageKeepsWhatWasReadBefore) {
    struct Case {
        const char* text;
        std::size_t top_pairs;
    };
    // The unclosed quote loses "b" but keeps "a". A stray "}" stops after "a". An unclosed block
    // still keeps "a". A key without a value, and empty text, give nothing.
    const Case cases[] = {
        {"\"a\" \"1\" \"b\" \"unclosed", 1},
        {"\"a\" \"1\" }", 1},
        {"\"a\" { \"b\" \"2\"", 1},
        {"\"a\"", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_key_values(c.text).size(), c.top_pairs) << c.text;
    // Deep nesting stops reading instead of exhausting the stack.
    std::string deep;
    // These 100000 openings pass the 32-level limit, so reading stops and at most the outer pair
    // survives.
    for (int i = 0; i < 100000; ++i) deep += "\"k\" { ";
    EXPECT_LE(parse_key_values(deep).size(), 1u);
}

TEST(SteamLibrary, LibraryListInBothFormsAndManifestFolder) {
    // The current form gives the "path" of each numbered block in order; "apps" is not read as a
    // path.
    EXPECT_EQ(library_paths("\"libraryfolders\"\n{\n"
                            "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"\n"
                            "\t\t\"apps\"\n\t\t{\n\t\t\t\"5170462\"\t\t\"123\"\n\t\t}\n\t}\n"
                            "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games/Steam Library\"\n\t}\n}\n"),
              (std::vector<std::string>{"/home/p/.local/share/Steam", "/mnt/games/Steam Library"}));
    // The older form gives the value of the numbered key; "TimeNextStatsReport" is not taken as a
    // library.
    EXPECT_EQ(library_paths("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n"
                            "\t\"1\"\t\"/mnt/old\"\n}\n"),
              (std::vector<std::string>{"/mnt/old"}));

    struct Case {
        const char* installdir;
        const char* folder;
    };
    // "..", a path that climbs out, a separator and an empty value all give "".
    const Case cases[] = {
        {"BRIMSEL vs. ARDANEX Arena Anthology", "BRIMSEL vs. ARDANEX Arena Anthology"},
        {"..", ""},
        {"../../etc", ""},
        {"a/b", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string manifest =
            std::string("\"AppState\"\n{\n\t\"appid\"\t\"5170462\"\n\t\"installdir\"\t\"") + c.installdir +
            "\"\n}\n";
        EXPECT_EQ(manifest_install_folder(manifest), c.folder) << c.installdir;
    }
}

#ifndef _WIN32
// The lookup of the Linux build, over Linux paths.
class SteamLibraryFiles : public test::WorkFolderTest {
  protected:
    // A home folder whose Steam folder lists a second library that holds the game.
    std::string make_home() {
        // Absolute paths, because libraryfolders.vdf records absolute library folders.
        const std::string home = std::filesystem::absolute("home").string();
        const std::string library = std::filesystem::absolute("drive/Steam Library").string();
        // Entry 0 is the Steam folder itself, which holds no manifest; entry 1 is the library that
        // holds the app.
        write_file("home/.local/share/Steam/steamapps/libraryfolders.vdf",
                   "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + home +
                       "/.local/share/Steam\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + library +
                       "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"5170462\"\t\t\"1\"\n\t\t}\n\t}\n}\n");
        write_file("drive/Steam Library/steamapps/appmanifest_5170462.acf",
                   "\"AppState\"\n{\n\t\"appid\"\t\t\"5170462\"\n\t\"installdir\"\t\t\"Anthology\"\n}\n");
        // The expected folder is the library, then steamapps/common, then the manifest's
        // installdir.
        game_ = library + "/steamapps/common/Anthology";
        write_file("drive/Steam Library/steamapps/common/Anthology/" + game_exe, "");
        // The executable and nativeDX11x64 make the folder pass is_game_folder for
        // detect_game_folder.
        std::filesystem::create_directories("drive/Steam Library/steamapps/common/Anthology/nativeDX11x64");
        return home;
    }
    std::string game_;
};

TEST_F(SteamLibraryFiles, TheManifestInAListedLibraryNamesTheGameFolder) {
    const std::string home = make_home();
    // Only the second library has the manifest, and ~/.steam/steam does not exist here. An unknown
    // app id or an empty home give no folders.
    EXPECT_EQ(steam_install_folders(home, "5170462"), (std::vector<std::string>{game_}));
    EXPECT_TRUE(steam_install_folders(home, "1").empty());
    EXPECT_TRUE(steam_install_folders("", "5170462").empty());
}

TEST_F(SteamLibraryFiles, StartUpFindsTheGameThroughHomeWhenSteamPathFails) {
    const test::HomeFolder home(make_home());
    app.config_values["steam_path"] = "not a game folder";
    detect_game_folder();
    EXPECT_TRUE(app.steam_path_found);
    EXPECT_EQ(app.steam_path, game_);

    // The configured folder, when it passes, comes first.
    write_file("configured/" + game_exe, "");
    std::filesystem::create_directories("configured/nativeDX11x64");
    // detect_game_folder writes into app, so app is reset before each run.
    app = ManagerState{};
    app.config_values["steam_path"] = "configured";
    detect_game_folder();
    EXPECT_EQ(app.steam_path, "configured");

    // A recorded folder that fails the game-folder test is not taken.
    std::filesystem::remove(game_ + "/" + game_exe);
    // With the executable gone and no configured path, the recorded folder fails too, so the
    // lookup reports failure.
    app = ManagerState{};
    ::testing::internal::CaptureStderr();
    detect_game_folder();
    EXPECT_EQ(test::captured_errors(), "Failed to find the game in Steam's library folders.\n");
    EXPECT_FALSE(app.steam_path_found);
}
#endif

}  // namespace
}  // namespace mod_manager
