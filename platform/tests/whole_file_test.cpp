#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/tests/temporary_folder_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

class WholeFileTest : public platform::test_support::TemporaryFolderTest {
  protected:
    fs::path Write(const fs::path& name, const std::string& contents) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
};

TEST_F(WholeFileTest, BytesOfTheFileStayWhileTheObjectLives) {
    std::string contents(300000, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
    platform::WholeFile file;
    ASSERT_TRUE(file.open(Write(u8"data \u00e9.bin", contents))) << file.error();
    ASSERT_EQ(file.size(), contents.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), contents);

    // Opening another file lets the first one go.
    ASSERT_TRUE(file.open(Write("small.bin", "abc"))) << file.error();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "abc");

    // And a large file after a small one (the two are held differently).
    ASSERT_TRUE(file.open(folder_ / u8"data \u00e9.bin")) << file.error();
    ASSERT_EQ(file.size(), contents.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), contents);
}

TEST_F(WholeFileTest, EmptyFileHasNoBytesAndMissingFilesAndFoldersAreRefused) {
    platform::WholeFile file;
    ASSERT_TRUE(file.open(Write("empty.bin", ""))) << file.error();
    EXPECT_EQ(file.size(), 0u);

    EXPECT_FALSE(file.open(folder_ / "missing.bin"));
    EXPECT_EQ(file.failure(), platform::WholeFile::Failure::missing);
    EXPECT_FALSE(file.error().empty());
    EXPECT_EQ(file.size(), 0u);
    EXPECT_FALSE(file.open(folder_));
    EXPECT_EQ(file.failure(), platform::WholeFile::Failure::not_regular);
    EXPECT_FALSE(file.error().empty());
}

#ifndef _WIN32
TEST_F(WholeFileTest, APipeIsRefusedWithoutWaitingForAWriter) {
    const fs::path pipe = folder_ / "pipe.xml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    platform::WholeFile file;
    EXPECT_FALSE(file.open(pipe));
    EXPECT_EQ(file.failure(), platform::WholeFile::Failure::not_regular);
}
#endif

}  // namespace
