// Backup and restore screens and the places files go; the whole runs through the real manager
// are in tests/cli/test_backup_cli.py.
#include "console_kit/tests/console_output.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

const std::string end_key = "\xE0\x4F";
const std::string up_key = "\xE0\x48";

// Runs each test in a work folder with the game's path set to its "game" subfolder and marked as
// found, so the features use that folder as the game.
class BackupTest : public test::WorkFolderTest {
  protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        app.steam_path = "game";
        app.steam_path_found = true;
    }

    // Runs one feature with its output captured; each feature here must end by throwing
    // FeatureEnded, and the text it printed is returned for searching.
    template <typename Feature>
    std::string run(Feature feature) {
        console_kit::test::start_capture();
        EXPECT_THROW(feature(), FeatureEnded);
        return console_kit::test::captured();
    }

    // Every file below the folder, with its bytes.
    static std::map<std::string, std::string> tree(const std::string& folder) {
        std::map<std::string, std::string> files;
        // Keys are generic paths with forward slashes, so the expected maps read the same on every
        // platform.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file())
                files[entry.path().generic_string()] = read_file(entry.path().string());
        }
        return files;
    }
};

TEST_F(BackupTest, GameWithoutArchivesIsReportedBelowTheScreen) {
    // An existing backup folder makes the feature ask before overwriting, and the scripted return
    // answers that question.
    std::filesystem::create_directories("backup");
    platform::testing::use_scripted_input("\r");
    const std::string out = run(create_backup);
    EXPECT_NE(out.find(" THIS WILL OVERWRITE CURRENT FILES AT: " + backup_folder + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find(" No ARC files found in found in:\n " + game_arc_folder() + "\n"), std::string::npos)
        << out;
    // The archive folder the game lacked exists after the run.
    EXPECT_TRUE(std::filesystem::is_directory("game/nativeDX11x64/arc/pc"));
}

TEST_F(BackupTest, ArchivesStayBackedUpWhenTheGameHasNoMusic) {
    // Only a.arc is counted and copied; the file in the sub folder stays out of the backup.
    write_file("game/nativeDX11x64/arc/pc/a.arc", "A");
    write_file("game/nativeDX11x64/arc/pc/sub/deeper.arc", "D");
    const std::string out = run(create_backup);  // no backup folder: no question
    EXPECT_NE(out.find(" ... BACKING UP 1 ARC FILES ... \n"), std::string::npos) << out;
    EXPECT_NE(out.find(" No files found in found in:\n " + game_sound_folder() + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(tree("backup"), (std::map<std::string, std::string>{{"backup/arc/a.arc", "A"}}));
}

TEST_F(BackupTest, BackFromTheQuestionCopiesNothing) {
    write_file("game/nativeDX11x64/arc/pc/a.arc", "A");
    std::filesystem::create_directories("backup");
    // The scripted key backs out of the overwrite question, and the backup folder must stay empty.
    platform::testing::use_scripted_input("\x1b");
    run(create_backup);
    EXPECT_TRUE(std::filesystem::is_empty("backup"));
}

// Each run adds the next thing the restore needs and checks the message for the first one still
// missing: the folder, then its archives, then its music.
TEST_F(BackupTest, RestoreNeedsABackupWithArchivesAndMusic) {
    std::string out = run(restore_backup);
    EXPECT_NE(out.find("RESTORE BACKUP FILES"), std::string::npos);
    EXPECT_NE(out.find(" Backup folder does not exist at: \n " + backup_folder + "\n"), std::string::npos)
        << out;

    std::filesystem::create_directories("backup");
    out = run(restore_backup);
    EXPECT_NE(out.find(" No ARC files found in backup folder at:\n " + backup_folder + "arc\n"),
              std::string::npos)
        << out;

    write_file("backup/arc/a.arc", "A");
    out = run(restore_backup);
    EXPECT_NE(out.find(" No sound files found in backup folder at:\n " + backup_folder + "sound\n"),
              std::string::npos)
        << out;
}

TEST_F(BackupTest, MusicFileWithCapitalExtensionChosenAloneStaysInTheArchiveFolder) {
    write_file("backup/arc/a.arc", "A");
    write_file("backup/sound/bgm/sys/wav/LOUD.SNGW", "S");
    // Selects the row just above the last, which the expectation shows to be this music file.
    platform::testing::use_scripted_input(end_key + up_key + "\r");
    const std::string out = run(restore_backup);
    const std::string chosen =
        backup_folder + "sound" + sep + "bgm" + sep + "sys" + sep + "wav" + sep + "LOUD.SNGW";
    // The file is announced and placed as an archive, at the archive folder's root, though it came
    // from the sound tree.
    EXPECT_NE(out.find(" ... RESTORING ARC FILE: " + chosen + " ... \n"), std::string::npos) << out;
    EXPECT_EQ(tree("game"),
              (std::map<std::string, std::string>{{"game/nativeDX11x64/arc/pc/LOUD.SNGW", "S"}}));
}

TEST_F(BackupTest, ArchiveWhoseNameHoldsSngwChosenAloneStaysInTheSoundFolder) {
    write_file("backup/arc/odd.sngw.arc", "A");
    write_file("backup/sound/bgm/one.sngw", "S");
    platform::testing::use_scripted_input("\xE0\x50\xE0\x50\xE0\x50\xE0\x50\r");  // down 4: the archive row
    const std::string out = run(restore_backup);
    // The archive is announced as music and lands at the sound folder's root under its own name.
    EXPECT_NE(out.find(" ... RESTORING MUSIC FILE: " + backup_folder + "arc" + sep + "odd.sngw.arc ... \n"),
              std::string::npos)
        << out;
    EXPECT_EQ(tree("game"),
              (std::map<std::string, std::string>{{"game/nativeDX11x64/sound/odd.sngw.arc", "A"}}));
}

TEST_F(BackupTest, RestoringAllMusicKeepsEachSongsPath) {
    write_file("backup/arc/a.arc", "A");
    write_file("backup/sound/bgm/tavro2/wav/one.sngw", "1");
    write_file("backup/sound/bgm/sys/wav/two.SNGW", "2");
    platform::testing::use_scripted_input("\xE0\x50\xE0\x50\xE0\x50\r");  // down 3: "Restore All Music Files"
    const std::string out = run(restore_backup);
    // Both songs keep their folders below bgm, and the file with the capitalised extension is
    // restored as music here too.
    EXPECT_NE(out.find(" ... RESTORING ALL MUSIC FILES ... \n ... DONE ... \n"), std::string::npos) << out;
    EXPECT_EQ(tree("game"), (std::map<std::string, std::string>{
                                {"game/nativeDX11x64/sound/bgm/sys/wav/two.SNGW", "2"},
                                {"game/nativeDX11x64/sound/bgm/tavro2/wav/one.sngw", "1"}}));
}

}  // namespace
}  // namespace mod_manager
