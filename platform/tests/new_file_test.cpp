/*
 * Checks NewFile, which only creates a file that does not exist yet: open refuses an existing file
 * and reports it through existed(), a written file stays only once close succeeds, and otherwise
 * the file is removed. Where file sizes can be limited, a write cut short must remove the file and
 * name the system's cause in error().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/tests/file_size_limit.h"
#include "platform/tests/temporary_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

class NewFileTest : public platform::test_support::TemporaryFolderTest {
  protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        path_ = folder_ / "entry.bin";
    }
    std::string Contents() const { return ReadWholeFile(path_); }

    fs::path path_;
};

TEST_F(NewFileTest, WritesAndKeepsAClosedFile) {
    platform::NewFile file(path_);
    ASSERT_TRUE(file.open()) << file.error();
    ASSERT_TRUE(file.write("abc", 3));
    // A write of zero bytes succeeds and adds nothing.
    ASSERT_TRUE(file.write("", 0));
    ASSERT_TRUE(file.close()) << file.error();
    EXPECT_EQ(Contents(), "abc");
}

TEST_F(NewFileTest, AnExistingFileIsRefusedAndLeftAsItWas) {
    std::ofstream(path_, std::ios::binary) << "the user's";
    platform::NewFile file(path_);
    EXPECT_FALSE(file.open());
    // existed() tells the refusal apart from other failed opens, and write after a failed open
    // fails too.
    EXPECT_TRUE(file.existed());
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_EQ(Contents(), "the user's");
}

// Leaving the scope without close removes the part written.
TEST_F(NewFileTest, AFileNotClosedIsRemoved) {
    {
        platform::NewFile file(path_);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half", 4));
    }
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(NewFileTest, AMissingFolderIsNotTakenForAnExistingFile) {
    // The folder is missing, so open fails, but existed() stays false and error() says why.
    platform::NewFile file(folder_ / "missing" / "entry.bin");
    EXPECT_FALSE(file.open());
    EXPECT_FALSE(file.existed());
    EXPECT_FALSE(file.error().empty());
}

#ifndef _WIN32
TEST_F(NewFileTest, AFailedWriteRemovesTheFileAndNamesTheCause) {
    const std::string big(64 * 1024, 'x');
    platform::NewFile file(path_);
    bool opened = false;
    bool written = false;
    {
        // A limit of 4096 bytes makes the 64 KiB write fail part-way; it ends with the scope,
        // before the checks and the test's own output.
        const platform::test_support::FileSizeLimit limit(4096);
        opened = file.open();
        written = file.write(big.data(), big.size());
    }
    EXPECT_TRUE(opened);
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(path_));
    // The cause is the system's message for a write beyond the limit.
    EXPECT_NE(file.error().find("File too large"), std::string::npos) << file.error();
}
#endif

}  // namespace
