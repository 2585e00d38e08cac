/*
 * Checks the feature that unpacks every archive in backup/arc into extract_all/arc, splits its
 * plain IBIS bin files into member folders, copies the backed-up music and writes output.json.
 * SetUp copies the real tools into tools/, packs a folder st01 with a two-member bin file and a
 * texture into st01.arc, and moves it to backup/arc beside one song. run() captures everything the
 * feature prints, so each test matches the console text and then the files left behind.
 */
#include <filesystem>

#include "afs_tool/ibis_format.h"
#include "console_kit/tests/console_output.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/tests/work_folder.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

namespace fs = std::filesystem;

// Runs with the real archive tools in tools/ and a backup holding one archive with a plain
// IBIS bin file and a music file in a sub-folder.
class BulkExtractionTest : public test::WorkFolderTest {
  protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        fs::create_directories("tools");
        fs::copy_file(TAVROC_ARC_TOOL, arc_tool_exe);
        fs::copy_file(TAVROC_AFS_TOOL, archive_tool_exe);
        // The members "one" and "two!" come back as F000.BIN and F001.BIN.
        const std::vector<std::vector<std::uint8_t>> members = {{'o', 'n', 'e'}, {'t', 'w', 'o', '!'}};
        const auto bin = afs::build_archive(afs::ArchiveKind::plain_ibis, members);
        write_file("st01/bin/st01.19DDF06A", std::string(bin.begin(), bin.end()));
        write_file("st01/stage/floor.241F5DEB", "floor texture");
        platform::ChildOptions quiet;
        quiet.out = platform::Output::discard;
        platform::run_child({arc_tool_exe, "-c", "-pc", "-v", "7", "st01"}, quiet);
        fs::create_directories("backup/arc");
        // The ARC tool writes st01.arc in the current folder, which is why the rename takes it
        // from there.
        fs::rename("st01.arc", "backup/arc/st01.arc");
        write_file("backup/sound/bgm/sys/wav/cyt_title.sngw", "song");
    }

    std::string run() {
        console_kit::test::start_capture();
        try {
            // The feature may end by ProgramExit, which must carry code 1, or by FeatureEnded;
            // either way the captured text is returned.
            extract_all_arc();
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.code, 1);
        } catch (const FeatureEnded&) {
        }
        return console_kit::test::captured();
    }
};

TEST_F(BulkExtractionTest, UnpacksEverythingBesideTheCopiesAndListsIt) {
    // No answer is scripted, so the copy is replaced without a prompt, as checked after the run.
    write_file("extract_all/arc/st01.arc", "an earlier copy, replaced without a question");
    const std::string out = run();
    const std::string quoted =
        platform::is_windows ? "\"backup\\\\arc\\\\st01.arc\"\n" : "\"backup/arc/st01.arc\"\n";
    // The lines must come in this order: the archive, its extraction, its bin folder, then the
    // archive tool's command line with the bin file, a target folder named by the bin's stem, and
    // -Q.
    EXPECT_NE(out.find(quoted + " ... EXTRACTING st01.arc ...\n ... EXTRACTING BINARY FILES FROM 'st01" +
                       sep + "bin' ...\n" + archive_tool_exe + " \"extract_all" + sep + "arc" + sep + "st01" +
                       sep + "bin" + sep + "st01.19DDF06A\" \"extract_all" + sep + "arc" + sep + "st01" +
                       sep + "bin" + sep + "st01\" -Q\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" ... BACKING UP 1 MUSIC FILES ... \n ... DONE ... \n"), std::string::npos);

    EXPECT_EQ(read_file("extract_all/arc/st01.arc"), read_file("backup/arc/st01.arc"));
    EXPECT_TRUE(exists("extract_all/arc/st01.arc.txt"));
    EXPECT_EQ(read_file("extract_all/arc/st01/stage/floor.241F5DEB"), "floor texture");
    EXPECT_TRUE(exists("extract_all/arc/st01/bin/st01.19DDF06A"));  // the bin file stays
    EXPECT_EQ(read_file("extract_all/arc/st01/bin/st01/F001.BIN"), "two!");
    EXPECT_EQ(read_file("extract_all/sound/bgm/sys/wav/cyt_title.sngw"), "song");
    EXPECT_TRUE(exists("log.txt"));

    const std::string list = read_file("output.json");
    // Whatever the platform, the list names files relative to extract_all with escaped backslashes
    // and CRLF line ends.
    EXPECT_NE(list.find("\"arc\\\\st01\\\\bin\\\\st01\\\\F001.BIN\": {\r\n"), std::string::npos);
    EXPECT_NE(list.find("\"sound\\\\bgm\\\\sys\\\\wav\\\\cyt_title.sngw\": {\r\n"), std::string::npos);
}

TEST_F(BulkExtractionTest, WithoutBackedUpMusicItEndsBeforeTheList) {
    fs::remove_all("backup/sound");
    const std::string out = run();
    // With no music to back up, the feature stops here, after the archives were already unpacked
    // but before output.json is written.
    EXPECT_NE(out.find(" No files found in found in:\n backup" + sep + "sound\n"), std::string::npos);
    EXPECT_TRUE(exists("extract_all/arc/st01/bin/st01/F000.BIN"));
    EXPECT_FALSE(exists("output.json"));
}

}  // namespace
}  // namespace mod_manager
