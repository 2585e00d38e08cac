/*
 * Tests platform::WholeFile, which loads a whole file and keeps its bytes for as long as the
 * object lives. Each test writes files into the fixture's temporary folder and checks size() and
 * data() against what was written. After a refused open it checks failure() and error(). One
 * object is reopened several times, so each open must drop what the previous one held, and a
 * failed open must leave size() at 0. On Windows a file held by another handle is read once
 * released; elsewhere a named pipe is refused as not regular.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/tests/temporary_folder_fixture.h"

#ifdef _WIN32
#include <windows.h>

#include <thread>
#else
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

class WholeFileTest : public platform::test_support::TemporaryFolderTest {
  protected:
    // Binary mode keeps the bytes exactly as given. The unnamed ofstream is closed at the end of
    // the statement, so the file is complete before its path is returned.
    fs::path Write(const fs::path& name, const std::string& contents) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
};

TEST_F(WholeFileTest, BytesOfTheFileStayWhileTheObjectLives) {
    std::string contents(300000, '\0');
    // 7 shares no factor with 256, so i * 7 taken as a char runs through all 256 byte values, zero
    // included. For example, i = 37 gives 259, stored as 3. A read that stopped at a zero byte or
    // translated line ends would not match.
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
    platform::WholeFile file;
    // The name holds a non-ASCII character, so the path has to reach the system intact.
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
    // Nothing from the empty file opened before may remain after a refused open.
    EXPECT_EQ(file.size(), 0u);
    // The temporary folder itself is a directory.
    EXPECT_FALSE(file.open(folder_));
    EXPECT_EQ(file.failure(), platform::WholeFile::Failure::not_regular);
    EXPECT_FALSE(file.error().empty());
}

#ifdef _WIN32
// A program that moves a new file into place holds it for an instant; a reader then waits for it
// instead of taking the file for unreadable. One held for good is refused after that wait.
TEST_F(WholeFileTest, AFileHeldForAnInstantIsReadOnceLetGo) {
    const fs::path path = Write("held.bin", "abc");
    // Sharing of 0 makes every other open of the file meet a sharing violation, as while another
    // program moves a new file into place.
    HANDLE held = ::CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Lets go after 100 ms, well within the time the reader goes on trying.
    std::thread letting_go([held] {
        ::Sleep(100);
        ::CloseHandle(held);
    });
    platform::WholeFile file;
    const bool opened = file.open(path);
    // Joined before any assertion can return, so the thread never outlives the test.
    letting_go.join();
    ASSERT_TRUE(opened) << file.error();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "abc");

    // Held this time without being let go, so open must give up after its wait.
    held = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(file.open(path));
    EXPECT_EQ(file.failure(), platform::WholeFile::Failure::unreadable);
    EXPECT_FALSE(file.error().empty());
    ::CloseHandle(held);
}
#else
TEST_F(WholeFileTest, APipeIsRefusedWithoutWaitingForAWriter) {
    const fs::path pipe = folder_ / "pipe.xml";
    // Opening a FIFO for reading blocks until a writer appears, so this test hangs if open waits
    // for one.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    platform::WholeFile file;
    EXPECT_FALSE(file.open(pipe));
    EXPECT_EQ(file.failure(), platform::WholeFile::Failure::not_regular);
}
#endif

}  // namespace
