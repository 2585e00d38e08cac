/*
 * Tests for the main menu: which rows main_menu_rows offers for a given state of app and of the
 * work folder, and how main_menu behaves under scripted key input. They also check the screens
 * that run_game and manage_mods_arc show before ending with FeatureEnded. The first test changes
 * app fields and creates folders step by step, so each later block of checks depends on the ones
 * before it.
 */
#include "mod_manager/frame/main_menu.h"

#include "console_kit/tests/console_output.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

class MainMenuTest : public test::WorkFolderTest {};

std::vector<std::string> values(const std::vector<console_kit::menu_item>& rows) {
    std::vector<std::string> result;
    // A heading row has no value and shows as "-" plus its label; a lone "-" is a row with
    // neither.
    for (const auto& row : rows) result.push_back(row.value.empty() ? "-" + row.label : row.value);
    return result;
}

TEST_F(MainMenuTest, RowsFollowGameFfmpegAndBackup) {
    EXPECT_EQ(
        values(main_menu_rows()),
        (std::vector<std::string>{"-ARC FUNCTIONS", "extract_backup", "rebuild", "-MUSIC FUNCTIONS",
                                  "convert_mp3", "-MOD FUNCTIONS", "create_mod", "manage", "-", "quit"}));
    // Row 4 is convert_mp3 in the first list, which notes the missing converter in its label.
    EXPECT_EQ(main_menu_rows()[4].label, "Convert Music For Game [FFMPEG MISSING]");
    EXPECT_EQ(main_menu_title().size(), 5u);

    // With the game folder, the converter and an existing user music folder, the extra extract,
    // music and other rows appear.
    app.steam_path_found = true;
    app.ffmpeg_found = true;
    std::filesystem::create_directories("user music");
    app.config_values["music_path"] = "user music";
    EXPECT_EQ(
        values(main_menu_rows()),
        (std::vector<std::string>{"-ARC FUNCTIONS", "extract_steam", "extract_backup", "rebuild",
                                  "-MUSIC FUNCTIONS", "convert_mp3", "convert_mp3_user", "convert_dc_adx",
                                  "copy_ogg", "random_oggs", "-MOD FUNCTIONS", "create_mod", "manage",
                                  "-OTHER FUNCTIONS", "create_backup", "run_game", "-", "quit"}));
    EXPECT_EQ(main_menu_rows()[5].label, "Convert Music For Game [music" + sep + "]");
    // Row 14 is create_backup; without a backup folder its label says so.
    EXPECT_EQ(main_menu_rows()[14].label, "Create Backup Files [BACKUP NOT FOUND]");
    EXPECT_EQ(main_menu_title().size(), 1u);

    // Once backup/sound exists, the label loses its note and row 15 becomes restore_backup in
    // place of run_game.
    std::filesystem::create_directories("backup/sound");
    auto rows = main_menu_rows();
    EXPECT_EQ(rows[14].label, "Create Backup Files");
    EXPECT_EQ(rows[15].value, "restore_backup");
}

TEST_F(MainMenuTest, EscapeEndsAtTheExitScreenWithCodeOne) {
    platform::testing::use_scripted_input("\x1b");
    console_kit::test::start_capture();
    try {
        main_menu();
        FAIL() << "the exit screen did not end the program";
    } catch (const ProgramExit& exit) {
        // Escape leads to the exit screen, which ends the program through ProgramExit with code 1.
        EXPECT_EQ(exit.code, 1);
    }
    const std::string output = console_kit::test::captured();
    EXPECT_NE(output.find("> Extract Backup ARC Files < "), std::string::npos);  // row 0 is a heading
    EXPECT_NE(output.find(product_line), std::string::npos);
    EXPECT_NE(output.find("(Timeout in 5 seconds)"), std::string::npos);
}

TEST_F(MainMenuTest, FeatureReturnsToTheMenuWhichReopensOnTheSameRow) {
    platform::testing::use_scripted_input("\xE0\x50\xE0\x50\xE0\x50\r");  // down 3: "Create .MOD To Share"
    console_kit::test::start_capture();
    main_menu();
    console_kit::test::captured();
    // Index 6 of the first row list is "create_mod", so after the feature returns, the menu keeps
    // that row as its selection.
    EXPECT_EQ(app.main_menu_selection, 6);
}

TEST_F(MainMenuTest, RunGameWithoutTheExecutableNamesThePath) {
    app.steam_path = "missing game";
    console_kit::test::start_capture();
    // A missing executable shows the path it tried, waits for a key with a 10-second timeout, and
    // ends the feature.
    EXPECT_THROW(run_game(), FeatureEnded);
    const std::string output = console_kit::test::captured();
    EXPECT_NE(
        output.find(" Unable to locate you game exe!\n missing game" + sep + game_exe + "\n\nPress any key"),
        std::string::npos);
    EXPECT_NE(output.find("(Timeout in 10 seconds)"), std::string::npos);
}

TEST_F(MainMenuTest, ManageShowsItsTwoLines) {
    console_kit::test::start_capture();
    EXPECT_THROW(manage_mods_arc(), FeatureEnded);
    const std::string output = console_kit::test::captured();
    EXPECT_NE(output.find("MANAGE INSTALLED ARC"), std::string::npos);
    EXPECT_NE(output.find(" You don't have an install MOD.ARC file!\n I haven't build that part yet!\n"),
              std::string::npos);
}

}  // namespace
}  // namespace mod_manager
