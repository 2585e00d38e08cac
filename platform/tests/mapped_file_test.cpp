/*
 * Checks MappedFile: open gives the file's bytes through data() and size() for as long as the
 * object lives, and opening again lets the first file go. Files of different sizes are held
 * differently, so large and small files are opened in turn. An empty file opens with no bytes, and
 * a failed open leaves an error and a size of zero.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/tests/temporary_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

class MappedFileTest : public platform::test_support::TemporaryFolderTest {
  protected:
    fs::path Write(const fs::path& name, const std::string& contents) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
};

TEST_F(MappedFileTest, BytesOfTheFileStayWhileTheObjectLives) {
    std::string contents(300000, '\0');
    // i * 7 cut to a char gives bytes that change from one to the next, so a misplaced page would
    // show up.
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
    platform::MappedFile file;
    // The name holds a non-ASCII letter, so opening is also checked with such a path.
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

TEST_F(MappedFileTest, EmptyFileHasNoBytesAndMissingFilesAndFoldersAreRefused) {
    platform::MappedFile file;
    ASSERT_TRUE(file.open(Write("empty.bin", ""))) << file.error();
    EXPECT_EQ(file.size(), 0u);

    EXPECT_FALSE(file.open(folder_ / "missing.bin"));
    EXPECT_FALSE(file.error().empty());
    // A failed open after a successful one must not leave the old size.
    EXPECT_EQ(file.size(), 0u);
    EXPECT_FALSE(file.open(folder_));
    EXPECT_FALSE(file.error().empty());
}

}  // namespace
