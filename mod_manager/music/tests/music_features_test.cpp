/*
 * Exercises the music helpers against a scratch work folder that the WorkFolderTest fixture
 * provides and that its write_file and read_file helpers reach. The helpers under test turn a
 * source path into a label and a converted name, find a track whatever the case of its name, draw
 * a shuffled order of files, and copy a converted file over a song the user picks. CopyToGameTest
 * also points the app state at a game folder and gives it a catalogue entry, so that
 * copy_ogg_to_steam can list and describe the game's songs. Key input is scripted and console
 * output is captured, so the copy menu runs with no user at the keyboard.
 */
#include <cstdlib>
#include <set>

#include "console_kit/tests/console_output.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/music/music_files.h"
#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

class MusicFilesTest : public test::WorkFolderTest {};

TEST_F(MusicFilesTest, LabelsAndConvertedNames) {
    // The converted name replaces only the last extension ("a.b.mp3" becomes "a.b.ogg"), adds
    // ".ogg" when there is none, and takes a leading dot as part of the name. Every converted file
    // lands flat in ogg_music, so "Album" is dropped from the second case, while its label keeps
    // it.
    const struct {
        std::string source, label, converted;
    } cases[] = {
        {"music" + sep + "song.mp3", "music" + sep + "song.mp3", "ogg_music" + sep + "song.ogg"},
        {"music" + sep + "Album" + sep + "a.b.mp3", "Album" + sep + "a.b.mp3", "ogg_music" + sep + "a.b.ogg"},
        {"music" + sep + "noext", "music" + sep + "noext", "ogg_music" + sep + "noext.ogg"},
        {"music" + sep + ".hidden", "music" + sep + ".hidden", "ogg_music" + sep + ".hidden.ogg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folder_and_file_label(c.source), c.label);
        EXPECT_EQ(converted_music_path(c.source), c.converted);
    }
}

TEST_F(MusicFilesTest, TrackIsFoundWhateverTheCaseOfItsName) {
    write_file("mix/adx_s000.bin", "lower");
    write_file("mix/ADX_WINS.BIN", "upper");
    // A folder that carries a track's name is written here to check how the lookup treats entries
    // that are not plain files.
    write_file("mix/adx_selc.bin/inner", "a folder is no track");
    // The lower-case file is found through an upper-case request, so the lookup ignores the case
    // of the stored name.
    EXPECT_EQ(read_file(find_file_any_case("mix", "ADX_S000.BIN")), "lower");
    EXPECT_EQ(find_file_any_case("mix", "ADX_WINS.BIN"), "mix" + sep + "ADX_WINS.BIN");
    // What this lookup returns for the folder differs between Windows and other platforms, so the
    // expected value is chosen by platform.
    EXPECT_EQ(find_file_any_case("mix", "ADX_SELC.BIN"),
              platform::is_windows ? "mix" + sep + "ADX_SELC.BIN" : "");
    EXPECT_EQ(find_file_any_case("mix", "ADX_S010.BIN"), "");
    // A folder that does not exist gives an empty result and does not throw.
    EXPECT_EQ(find_file_any_case("missing", "ADX_S000.BIN"), "");
}

TEST_F(MusicFilesTest, DrawUsesUpThePoolBeforeAnyFileRepeats) {
    // For each of 40 seeds, 23 draws from a pool of 5 are cut into blocks at positions 0, 5, 10,
    // 15 and 20. Every block must hold distinct indices below 5, and the last block has only 3. So
    // no index comes back until the whole pool has been used.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::srand(seed);
        const std::vector<std::size_t> drawn = draw_without_repeats(5, 23);
        ASSERT_EQ(drawn.size(), 23u);
        for (std::size_t block = 0; block < 23; block += 5) {
            const std::size_t end = std::min<std::size_t>(block + 5, 23);
            const std::set<std::size_t> distinct(drawn.begin() + block, drawn.begin() + end);
            EXPECT_EQ(distinct.size(), end - block) << "seed " << seed << " block " << block;
            EXPECT_LT(*distinct.rbegin(), 5u);
        }
    }
    std::srand(7);
    // With a pool of one, every draw is index 0. With a pool as large as the count, the draw is a
    // permutation of all 11 indices.
    EXPECT_EQ(draw_without_repeats(1, 11), std::vector<std::size_t>(11, 0));
    const std::vector<std::size_t> eleven = draw_without_repeats(11, 11);
    EXPECT_EQ(std::set<std::size_t>(eleven.begin(), eleven.end()).size(), 11u);
}

class CopyToGameTest : public test::WorkFolderTest {
  protected:
    // The base SetUp runs first so that the work folder exists. The catalogue entry is what adds
    // ": Harbour Theme" after s000.sngw in the menu that the first copy test expects.
    void SetUp() override {
        test::WorkFolderTest::SetUp();
        app.steam_path = "game";
        app.steam_path_found = true;
        app.file_name_catalogue["s000.sngw"] = "Harbour Theme";
    }
    // A song's path is the game's bgm folder, then the song folder, then "wav", then the file
    // name.
    std::string song(const std::string& folder, const std::string& name) {
        return game_bgm_folder() + folder + sep + "wav" + sep + name;
    }
};

TEST_F(CopyToGameTest, ChosenSongIsReplacedByTheFilesBytes) {
    write_file(song("tavro2", "s000.sngw"), "old song");
    write_file(song("sys", "cyt_title.sngw"), "old title");
    write_file("ogg_music/x.ogg", "converted");
    platform::testing::use_scripted_input("\xE0\x50\r");  // the row after "Do Not Copy to Steam"
    console_kit::test::start_capture();
    copy_ogg_to_steam("ogg_music" + sep + "x.ogg");
    const std::string output = console_kit::test::captured();
    // Only the chosen song takes the converted file's bytes; the system title song keeps its old
    // content.
    EXPECT_EQ(read_file(song("tavro2", "s000.sngw")), "converted");
    EXPECT_EQ(read_file(song("sys", "cyt_title.sngw")), "old title");
    // The menu shows the "Do Not Copy to Steam" row first, then the songs grouped under TAVRO2
    // SONGS and SYSTEM SONGS. A description is added only where the catalogue knows the file.
    EXPECT_NE(output.find(
                  "> Do Not Copy to Steam < \n\n TAVRO2 SONGS\n  s000.sngw : Harbour Theme\n\n SYSTEM SONGS\n"
                  "  cyt_title.sngw\n"),
              std::string::npos);
    EXPECT_NE(
        output.find(" ... ogg_music" + sep + "x.ogg REPLACED " + song("tavro2", "s000.sngw") + " ... \n"),
        std::string::npos);
}

// The test has two phases: a cancelled menu leaves the song as it was, and once no song files are
// left the feature shows its message and ends by throwing FeatureEnded.
TEST_F(CopyToGameTest, EscapeCopiesNothingAndEmptySongFoldersEndTheFeature) {
    write_file(song("sys", "cyt_title.sngw"), "old title");
    write_file("ogg_music/x.ogg", "converted");
    platform::testing::use_scripted_input("\x1b");
    console_kit::test::start_capture();
    copy_ogg_to_steam("ogg_music" + sep + "x.ogg");
    // Capture is ended here even though its text is not checked, so that the second phase starts
    // with an empty capture.
    console_kit::test::captured();
    EXPECT_EQ(read_file(song("sys", "cyt_title.sngw")), "old title");

    // Removing the only song leaves the feature with no target files at all.
    std::filesystem::remove(song("sys", "cyt_title.sngw"));
    console_kit::test::start_capture();
    EXPECT_THROW(copy_ogg_to_steam("ogg_music" + sep + "x.ogg"), FeatureEnded);
    const std::string output = console_kit::test::captured();
    EXPECT_NE(output.find("COPY OGG TO STEAM"), std::string::npos);
    EXPECT_NE(output.find(" No Steam target files found!\n\nPress any key"), std::string::npos);
}

}  // namespace
}  // namespace mod_manager
