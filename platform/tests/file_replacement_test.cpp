#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/tests/file_size_limit.h"
#include "platform/tests/temporary_folder_fixture.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public platform::test_support::TemporaryFolderTest {
  protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        target_ = folder_ / "game.arc";
        std::ofstream(target_, std::ios::binary) << "old contents";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(target_, fs::perms::owner_all, ignored);
        TemporaryFolderTest::TearDown();
    }
    std::string Contents() const { return ReadWholeFile(target_); }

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

// Hands a replacement of target with bytes to the batch.
void AddToBatch(platform::ReplacementBatch& batch, const fs::path& target, const std::string& bytes) {
    platform::FileReplacement file(target);
    ASSERT_TRUE(file.open()) << file.error();
    ASSERT_TRUE(file.write(bytes.data(), bytes.size())) << file.error();
    ASSERT_TRUE(file.commit_into(batch)) << file.error();
}

TEST_F(FileReplacementTest, ABatchReplacesEveryTargetOnlyWhenCommittedAndInOrder) {
    std::ofstream(folder_ / "other.bin", std::ios::binary) << "other old";
    platform::ReplacementBatch batch;
    AddToBatch(batch, target_, "first");
    AddToBatch(batch, folder_ / "other.bin", "other new");
    AddToBatch(batch, folder_ / "missing.bin", "made");
    AddToBatch(batch, target_, "second");
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(ReadWholeFile(folder_ / "other.bin"), "other old");
    EXPECT_FALSE(fs::exists(folder_ / "missing.bin"));

    EXPECT_TRUE(batch.commit().empty());
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(Contents(), "second");
    EXPECT_EQ(ReadWholeFile(folder_ / "other.bin"), "other new");
    EXPECT_EQ(ReadWholeFile(folder_ / "missing.bin"), "made");
    EXPECT_EQ(FilesInFolder(), 3u);
}

TEST_F(FileReplacementTest, AnUncommittedBatchLeavesEveryTargetAndNothingBeside) {
    {
        platform::ReplacementBatch batch;
        AddToBatch(batch, target_, "new");
        AddToBatch(batch, folder_ / "missing.bin", "made");
    }
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplacementTest, AReplacementOfABatchThatFailsIsNamedAndTheOthersAreDone) {
    fs::create_directories(folder_ / "folder" / "inside");
    platform::ReplacementBatch batch;
    AddToBatch(batch, target_, "new");
    AddToBatch(batch, folder_ / "folder", "not a folder");  // a folder that holds something
    const std::vector<platform::ReplacementBatch::Failure> failures = batch.commit();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].index, 1u);
    EXPECT_EQ(failures[0].target, folder_ / "folder");
    EXPECT_FALSE(failures[0].error.empty());
    EXPECT_EQ(Contents(), "new");
    EXPECT_TRUE(fs::is_directory(folder_ / "folder" / "inside"));
    EXPECT_EQ(FilesInFolder(), 2u);
}

#ifndef _WIN32
TEST_F(FileReplacementTest, ABatchKeepsNoFileOpenHoweverManyItHolds) {
    rlimit old_limit{};
    ::getrlimit(RLIMIT_NOFILE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 32;
    ::setrlimit(RLIMIT_NOFILE, &small);
    platform::ReplacementBatch batch;
    for (int i = 0; i < 100; ++i) AddToBatch(batch, folder_ / ("f" + std::to_string(i)), std::to_string(i));
    const auto failures = batch.commit();
    ::setrlimit(RLIMIT_NOFILE, &old_limit);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(ReadWholeFile(folder_ / "f99"), "99");
}

TEST_F(FileReplacementTest, CopyFollowsALinkedSourceAndReplacesALinkedTarget) {
    std::ofstream(folder_ / "real.bin", std::ios::binary) << "linked bytes";
    fs::create_symlink(folder_ / "real.bin", folder_ / "link.bin");
    std::string error;
    ASSERT_TRUE(platform::copy_file_replacing(folder_ / "link.bin", target_, error)) << error;
    EXPECT_EQ(Contents(), "linked bytes");
    // A target that is a link becomes a file of its own; what it pointed at is not written.
    ASSERT_TRUE(platform::copy_file_replacing(target_, folder_ / "link.bin", error)) << error;
    EXPECT_FALSE(fs::is_symlink(folder_ / "link.bin"));
    EXPECT_EQ(ReadWholeFile(folder_ / "real.bin"), "linked bytes");
}

TEST_F(FileReplacementTest, AFailedWriteLeavesTheTargetAndNamesTheCause) {
    const std::string big(64 * 1024, 'x');
    std::string error;
    bool done = false;
    {
        const platform::test_support::FileSizeLimit limit(4096);
        done = platform::replace_file(target_, big.data(), big.size(), error);
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(FilesInFolder(), 1u);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
}

TEST_F(FileReplacementTest, AFailedCopyLeavesTheTargetAndNothingBeside) {
    const std::string big(64 * 1024, 'x');
    std::ofstream(folder_ / "source.bin", std::ios::binary) << big;
    std::string error;
    bool done = false;
    {
        const platform::test_support::FileSizeLimit limit(4096);
        done = platform::copy_file_replacing(folder_ / "source.bin", target_, error);
    }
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
