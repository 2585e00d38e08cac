// The hidden attribute of the files kept under hidden names, and what keeps a file from being
// replaced, where a leading "." hides nothing and "Access denied" tells no cause (Windows).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/testing.h"
#include "platform/tests/temporary_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

using platform::testing::carries_hidden_attribute;

// Each test starts with game.arc holding "old contents" in a folder of its own, so a count of the
// folder's files shows whether a replacement left anything behind.
class HiddenFilesTest : public platform::test_support::TemporaryFolderTest {
  protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        target_ = folder_ / "game.arc";
        std::ofstream(target_, std::ios::binary) << "old contents";
    }
    // Tests make files read-only, which can keep the fixture's remove_all from removing them, so
    // write permission comes back on every entry first; errors are ignored so that one failure
    // still lets the folder go.
    void TearDown() override {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
            std::error_code ignored;
            fs::permissions(entry.path(), fs::perms::owner_all, ignored);
        }
        TemporaryFolderTest::TearDown();
    }
    // The one file of the folder other than those named.
    fs::path OtherFile(const fs::path& known) const {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
            if (entry.path().filename() != known.filename()) return entry.path();
        }
        return {};
    }
    // Checks only the owner_write bit as std::filesystem reports it.
    static bool ReadOnly(const fs::path& path) {
        return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
    }

    fs::path target_;
};

// While the replacement is open and written, the folder holds the target and one new file; that
// new file must be hidden, and after commit the target holds "new" and must not be.
TEST_F(HiddenFilesTest, ANewFileIsHiddenAndTheFileAtTheTargetNeverIs) {
    {
        platform::FileReplacement file(target_);
        ASSERT_TRUE(file.open()) << file.error();
        ASSERT_TRUE(file.write("new", 3));
        const fs::path new_file = OtherFile(target_);
        ASSERT_FALSE(new_file.empty());
        EXPECT_TRUE(carries_hidden_attribute(new_file)) << new_file;
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(ReadWholeFile(target_), "new");
    EXPECT_FALSE(carries_hidden_attribute(target_));

    // A file handed over keeps the attribute until it takes its name.
    platform::FileReplacement file(folder_ / "made.bin");
    ASSERT_TRUE(file.open()) << file.error();
    // hand_over gives the path of the written file for the caller to name; an empty path means it
    // failed and error() tells why.
    const fs::path handed = file.hand_over(true);
    ASSERT_FALSE(handed.empty()) << file.error();
    EXPECT_TRUE(carries_hidden_attribute(handed));
    std::string error;
    ASSERT_TRUE(platform::rename_over(handed, folder_ / "made.bin", error)) << error;
    EXPECT_FALSE(carries_hidden_attribute(folder_ / "made.bin"));
}

// The hidden attribute of the old file must not pass to the new one, and the single file left
// shows that nothing set aside stayed behind.
TEST_F(HiddenFilesTest, AHiddenTargetIsReplacedByAFileThatShows) {
    std::string error;
    ASSERT_TRUE(platform::set_hidden(target_, true, error)) << error;
    ASSERT_TRUE(carries_hidden_attribute(target_));
    ASSERT_TRUE(platform::replace_file(target_, "new", 3, error)) << error;
    EXPECT_EQ(ReadWholeFile(target_), "new");
    EXPECT_FALSE(carries_hidden_attribute(target_));
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(HiddenFilesTest, AnOldFileSetAsideIsHiddenUntilItGoesBackWithItsOtherAttributes) {
    // Read-only is set before the file is set aside, to show that set_aside_old_file keeps this
    // attribute while adding the hidden one.
    fs::permissions(target_, fs::perms::owner_read);
    ASSERT_TRUE(ReadOnly(target_));
    std::string error;
    const fs::path aside = platform::set_aside_old_file(target_, error);
    ASSERT_FALSE(aside.empty()) << error;
    EXPECT_TRUE(carries_hidden_attribute(aside));
    EXPECT_TRUE(ReadOnly(aside));
    // Renaming back restores the name and the read-only attribute but drops the hidden attribute,
    // and the contents are the old ones.
    ASSERT_TRUE(platform::rename_over(aside, target_, error)) << error;
    EXPECT_FALSE(carries_hidden_attribute(target_));
    EXPECT_TRUE(ReadOnly(target_));
    EXPECT_EQ(ReadWholeFile(target_), "old contents");
}

TEST_F(HiddenFilesTest, ASecondNameOfTheFileAtTheTargetIsNotHidden) {
    std::string error;
    // keep_old_file gives the target a second name; neither name may show the hidden attribute,
    // including after kept is renamed back over the target.
    const fs::path kept = platform::keep_old_file(target_, error);
    ASSERT_FALSE(kept.empty()) << error;
    EXPECT_FALSE(carries_hidden_attribute(target_));
    ASSERT_TRUE(platform::rename_over(kept, target_, error)) << error;
    EXPECT_FALSE(carries_hidden_attribute(target_));
}

TEST_F(HiddenFilesTest, SetHiddenMarksAndClearsFilesAndFolders) {
    // The folder's leading "." does nothing to hide it, so only set_hidden can make
    // carries_hidden_attribute true here.
    fs::create_directory(folder_ / ".aside.1.0.old");
    for (const fs::path& path : {target_, folder_ / ".aside.1.0.old"}) {
        SCOPED_TRACE(path.string());
        std::string error;
        ASSERT_TRUE(platform::set_hidden(path, true, error)) << error;
        EXPECT_TRUE(carries_hidden_attribute(path));
        ASSERT_TRUE(platform::set_hidden(path, false, error)) << error;
        EXPECT_FALSE(carries_hidden_attribute(path));
    }
    std::string error;
    // A missing path must fail with a message rather than report success.
    EXPECT_FALSE(platform::set_hidden(folder_ / "missing", true, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(HiddenFilesTest, AFileInUseOrReadOnlyIsNamedAsWhatKeepsItFromBeingReplaced) {
    EXPECT_EQ(platform::replacement_obstacle(target_), platform::Obstacle::none);
    // A missing file reports no obstacle, the same as a file that can be replaced.
    EXPECT_EQ(platform::replacement_obstacle(folder_ / "missing"), platform::Obstacle::none);
    std::string error;
    {
        // Held open as a game holds its archive: others may not rename it meanwhile.
        platform::FileReader held;
        ASSERT_TRUE(held.open(target_)) << held.error();
        // While a reader holds the file, it is named in use, and replace_file fails without
        // leaving a second file in the folder.
        EXPECT_EQ(platform::replacement_obstacle(target_), platform::Obstacle::in_use);
        EXPECT_FALSE(platform::replace_file(target_, "new", 3, error));
        EXPECT_EQ(FilesInFolder(), 1u);
    }
    // Closing the reader at the end of the scope removes the obstacle.
    EXPECT_EQ(platform::replacement_obstacle(target_), platform::Obstacle::none);
    fs::permissions(target_, fs::perms::owner_read);
    // A read-only file is named read_only, and a failed replace leaves its contents as they were.
    EXPECT_EQ(platform::replacement_obstacle(target_), platform::Obstacle::read_only);
    EXPECT_FALSE(platform::replace_file(target_, "new", 3, error));
    EXPECT_EQ(ReadWholeFile(target_), "old contents");
}

#endif

}  // namespace
