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

class FileReplacementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tavroc_replace_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        target_ = folder_ / "game.arc";
        std::ofstream(target_, std::ios::binary) << "old contents";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(target_, fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }
    std::string Contents() const {
        std::ifstream in(target_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
    fs::path target_;
};

TEST_F(FileReplacementTest, CommitReplacesTheTargetAndLeavesNothingBeside) {
    std::string error;
    ASSERT_TRUE(platform::replace_file(target_, "new", 3, error)) << error;
    EXPECT_EQ(Contents(), "new");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplacementTest, CreatesAMissingTarget) {
    fs::remove(target_);
    std::string error;
    ASSERT_TRUE(platform::replace_file(target_, "", 0, error)) << error;
    EXPECT_TRUE(fs::exists(target_));
    EXPECT_EQ(fs::file_size(target_), 0u);
}

TEST_F(FileReplacementTest, AnUncommittedWriteLeavesTheTargetAsItWas) {
    {
        platform::FileReplacement file(target_);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half", 4));
    }
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplacementTest, PositionedWritesOverwriteWithoutMovingTheEnd) {
    platform::FileReplacement file(target_);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("....body", 8));
    ASSERT_TRUE(file.write_at(0, "head", 4));
    ASSERT_TRUE(file.write("tail", 4));
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(Contents(), "headbodytail");
}

TEST_F(FileReplacementTest, AMissingFolderIsReported) {
    std::string error;
    EXPECT_FALSE(platform::replace_file(folder_ / "missing" / "file.bin", "x", 1, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(FileReplacementTest, CopyReplacesTheTargetWithEveryByteOfALargeSource) {
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
    std::ofstream(folder_ / "source.bin", std::ios::binary) << big;
    std::string error;
    ASSERT_TRUE(platform::copy_file_replacing(folder_ / "source.bin", target_, error)) << error;
    EXPECT_EQ(Contents(), big);
    EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(FileReplacementTest, CopyFromAMissingSourceLeavesTheTarget) {
    std::string error;
    EXPECT_FALSE(platform::copy_file_replacing(folder_ / "missing.bin", target_, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(FilesInFolder(), 1u);
}

#ifndef _WIN32
TEST_F(FileReplacementTest, CopyFollowsALinkedSourceAndReplacesALinkedTarget) {
    std::ofstream(folder_ / "real.bin", std::ios::binary) << "linked bytes";
    fs::create_symlink(folder_ / "real.bin", folder_ / "link.bin");
    std::string error;
    ASSERT_TRUE(platform::copy_file_replacing(folder_ / "link.bin", target_, error)) << error;
    EXPECT_EQ(Contents(), "linked bytes");
    // A target that is a link becomes a file of its own; what it pointed at is not written.
    ASSERT_TRUE(platform::copy_file_replacing(target_, folder_ / "link.bin", error)) << error;
    EXPECT_FALSE(fs::is_symlink(folder_ / "link.bin"));
    std::ifstream real(folder_ / "real.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(real), {}), "linked bytes");
}

TEST_F(FileReplacementTest, AFailedWriteLeavesTheTargetAndNamesTheCause) {
    // A file-size limit makes the write fail the way a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string big(64 * 1024, 'x');
    std::string error;
    const bool done = platform::replace_file(target_, big.data(), big.size(), error);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(done);
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(FilesInFolder(), 1u);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
}

TEST_F(FileReplacementTest, AFailedCopyLeavesTheTargetAndNothingBeside) {
    const std::string big(64 * 1024, 'x');
    std::ofstream(folder_ / "source.bin", std::ios::binary) << big;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    const bool done = platform::copy_file_replacing(folder_ / "source.bin", target_, error);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(done);
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(FilesInFolder(), 2u);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
}

TEST_F(FileReplacementTest, ARefusedTargetIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    fs::permissions(target_, fs::perms::owner_read);
    std::string error;
    EXPECT_FALSE(platform::replace_file(target_, "new", 3, error));
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
}
#endif

}  // namespace
