#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;

class NewFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tavroc_new_file_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = folder_ / "entry.bin";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path folder_;
    fs::path path_;
};

TEST_F(NewFileTest, WritesAndKeepsAClosedFile) {
    platform::NewFile file(path_);
    ASSERT_TRUE(file.open()) << file.error();
    ASSERT_TRUE(file.write("abc", 3));
    ASSERT_TRUE(file.write("", 0));
    ASSERT_TRUE(file.close()) << file.error();
    EXPECT_EQ(Contents(), "abc");
}

TEST_F(NewFileTest, AnExistingFileIsRefusedAndLeftAsItWas) {
    std::ofstream(path_, std::ios::binary) << "the user's";
    platform::NewFile file(path_);
    EXPECT_FALSE(file.open());
    EXPECT_TRUE(file.existed());
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_EQ(Contents(), "the user's");
}

TEST_F(NewFileTest, AFileNotClosedIsRemoved) {
    {
        platform::NewFile file(path_);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half", 4));
    }
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(NewFileTest, AMissingFolderIsNotTakenForAnExistingFile) {
    platform::NewFile file(folder_ / "missing" / "entry.bin");
    EXPECT_FALSE(file.open());
    EXPECT_FALSE(file.existed());
    EXPECT_FALSE(file.error().empty());
}

#ifndef _WIN32
TEST_F(NewFileTest, AFailedWriteRemovesTheFileAndNamesTheCause) {
    // A file-size limit makes the write fail the way a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string big(64 * 1024, 'x');
    platform::NewFile file(path_);
    const bool opened = file.open();
    const bool written = file.write(big.data(), big.size());
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(written);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_NE(file.error().find("File too large"), std::string::npos) << file.error();
}
#endif

}  // namespace
