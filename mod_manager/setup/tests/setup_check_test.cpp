/*
 * Checks check_setup, which ends the program through ProgramExit with code 1 when a required file
 * is missing or a work folder cannot be made. Otherwise it creates the work folders with their
 * marker files and records whether FFmpeg is present. It also checks is_game_folder and
 * detect_game_folder. detect_game_folder takes the configured steam_path when that passes, and
 * otherwise asks the registry on Windows or Steam's files on Linux. run_check captures the
 * console, so a test can read what was shown before the exit.
 */
#include "mod_manager/setup/setup_check.h"

#include "console_kit/tests/console_output.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/setup/game_folder.h"
#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

using test::captured_errors;

class SetupCheckTest : public test::WorkFolderTest {
  protected:
    void put_all_required_files() {
        // Only presence is needed here, so each file is written empty.
        for (const std::string& file : required_files()) write_file(file, "");
    }

    // Runs check_setup; returns the output when it ended the program, "" when it returned.
    std::string run_check() {
        console_kit::test::start_capture();
        try {
            check_setup();
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.code, 1);
            return console_kit::test::captured();
        }
        // The capture is read even when nothing ended, so it is closed before the next run.
        console_kit::test::captured();
        return "";
    }
};

TEST_F(SetupCheckTest, RequiredFilesAreCheckedInOrder) {
    std::vector<std::string> expected = {
        "tools" + sep + "tavroc_file_names.cfg",
        "tools" + sep + "tessary" + std::string(platform::exe_suffix),
        "tools" + sep + "tavrocArchiveTool" + std::string(platform::exe_suffix),
        "tools" + sep + "7za" + std::string(platform::exe_suffix), "tools" + sep + "tavroc_files.json"};
    // 7za.dll is required only on Windows, last in the list.
    if (platform::is_windows) expected.push_back("tools" + sep + "7za.dll");
    EXPECT_EQ(required_files(), expected);
}

TEST_F(SetupCheckTest, FirstMissingFileEndsTheProgram) {
    const std::vector<std::string> files = required_files();
    // For each position, tools is rebuilt with every file but that one, so each file is shown to
    // be missing on its own.
    for (std::size_t missing = 0; missing < files.size(); ++missing) {
        std::filesystem::remove_all("tools");
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i != missing) write_file(files[i], "");
        }
        const std::string output = run_check();
        EXPECT_NE(output.find("\n Unable to locate the necessary file:\n " + files[missing] +
                              "\n Please reinstall the TAVROC Mod Manager\n"),
                  std::string::npos)
            << files[missing];
    }
}

TEST_F(SetupCheckTest, OnlyTheFirstOfSeveralMissingFilesIsNamed) {
    put_all_required_files();
    std::filesystem::remove(required_files()[0]);
    std::filesystem::remove(required_files()[1]);
    const std::string output = run_check();
    EXPECT_NE(output.find(required_files()[0]), std::string::npos);
    // The check stops at the first missing file, so the second is never named.
    EXPECT_EQ(output.find(required_files()[1]), std::string::npos);
}

TEST_F(SetupCheckTest, CreatesWorkFoldersAndMarkers) {
    put_all_required_files();
    EXPECT_EQ(run_check(), "");
    // Without ffmpeg_exe the music folder is not made.
    EXPECT_FALSE(app.ffmpeg_found);
    for (const char* marker :
         {"extract/EXTRACTED ARC FILES WILL GO HERE.info", "backup/BACKUP FILES GO HERE.info",
          "ogg_music/CONVERTED MUSIC GOES HERE.info", "ogg_music/_random/MUSIC FOR RANDOM SELECTION.info",
          "mods/MOD FILES WILL GO HERE.info"}) {
        EXPECT_TRUE(exists(marker)) << marker;
    }
    EXPECT_FALSE(exists("music"));

    // FFmpeg brings the music folder; a deleted folder comes back with its markers.
    write_file(ffmpeg_exe, "");
    // Removing ogg_music shows that a later check makes it again, with the marker of its _random
    // folder.
    std::filesystem::remove_all("ogg_music");
    EXPECT_EQ(run_check(), "");
    EXPECT_TRUE(app.ffmpeg_found);
    EXPECT_TRUE(exists("music/PLACE MUSIC FILES TO CONVERT HERE.info"));
    EXPECT_TRUE(exists("ogg_music/_random/MUSIC FOR RANDOM SELECTION.info"));
}

TEST_F(SetupCheckTest, FolderThatCannotBeCreatedEndsTheProgram) {
    put_all_required_files();
    // A file named extract blocks the folder, and the message names it with a trailing separator.
    write_file("extract", "a file where the folder should be");
    const std::string output = run_check();
    EXPECT_NE(output.find(" ERROR: Failed creating folder: extract" + sep + "\n"), std::string::npos);
}

TEST_F(SetupCheckTest, GameFolderNeedsTheExecutableAndTheDataFolder) {
    write_file("game/" + game_exe, "");
    // The executable alone is not enough; the nativeDX11x64 folder is needed too.
    EXPECT_FALSE(is_game_folder("game"));
    std::filesystem::create_directories("game/nativeDX11x64");
    EXPECT_TRUE(is_game_folder("game"));
    EXPECT_FALSE(is_game_folder(""));
    EXPECT_FALSE(is_game_folder("elsewhere"));
}

TEST_F(SetupCheckTest, ConfiguredGameFolderWinsElseTheRegistryIsAsked) {
    write_file("game/" + game_exe, "");
    app.config_values["steam_path"] = "game";

    // Without nativeDX11x64 the folder fails and what Steam records, which knows no game in this
    // home folder, is asked.
    {
        // HOME is the empty work folder, so the Linux lookup finds no Steam folders.
        const test::HomeFolder home(std::filesystem::current_path().string());
        ::testing::internal::CaptureStderr();
        detect_game_folder();
    }
    EXPECT_EQ(captured_errors(), platform::is_windows
                                     ? "Failed to open registry key.\n"
                                     : "Failed to find the game in Steam's library folders.\n");
    EXPECT_FALSE(app.steam_path_found);
    EXPECT_EQ(app.steam_path, "");

    // With the data folder present, the configured path passes and nothing is asked or reported.
    std::filesystem::create_directories("game/nativeDX11x64");
    ::testing::internal::CaptureStderr();
    detect_game_folder();
    EXPECT_EQ(captured_errors(), "");
    EXPECT_TRUE(app.steam_path_found);
    EXPECT_EQ(app.steam_path, "game");
}

}  // namespace
}  // namespace mod_manager
