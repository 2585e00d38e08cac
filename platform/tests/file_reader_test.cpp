/*
 * Tests FileReader on files written into the fixture's temporary folder. It checks reads at given
 * offsets, shorter reads only at the end, and the failure cause for missing paths, folders, pipes
 * and devices. It also checks that a later successful open clears an earlier failure. Read fills
 * its buffer with 0xEE and keeps only the count that read_at reports, so each check sees exactly
 * the bytes claimed, or else "failed: " followed by the error text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/tests/temporary_folder_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

class FileReaderTest : public platform::test_support::TemporaryFolderTest {
  protected:
    fs::path Write(const fs::path& name, const std::string& contents) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    static std::string Read(platform::FileReader& file, std::uint64_t offset, std::size_t size) {
        std::vector<std::uint8_t> bytes(size, 0xEE);
        const std::optional<std::size_t> got = file.read_at(offset, bytes);
        if (!got) return "failed: " + file.error();
        return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*got));
    }
};

TEST_F(FileReaderTest, ReadsWhereAskedAndFewerBytesOnlyAtTheEnd) {
    platform::FileReader file;
    // The name holds a character beyond ASCII, so the path conversion is exercised on such text.
    ASSERT_TRUE(file.open(Write(u8"data \u00e9.bin", "0123456789"))) << file.error();
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(file.size(), 10u);
    EXPECT_EQ(Read(file, 4, 3), "456");
    EXPECT_EQ(Read(file, 0, 2), "01");
    // Five bytes asked at offset 8 of a 10-byte file give the two that remain.
    EXPECT_EQ(Read(file, 8, 5), "89");
    EXPECT_EQ(Read(file, 10, 4), "");
    // An offset of 2^62, far past the end, yields zero bytes rather than a failure.
    EXPECT_EQ(Read(file, std::uint64_t{1} << 62, 4), "");
    file.close();
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.size(), 0u);
}

TEST_F(FileReaderTest, MissingFilesAndFoldersAreRefusedWithTheirCause) {
    platform::FileReader file;
    EXPECT_FALSE(file.open(folder_ / "missing.bin"));
    EXPECT_EQ(file.failure(), platform::FileReader::Failure::missing);
    EXPECT_FALSE(file.error().empty());
    // A missing parent folder is reported with the same missing cause as a missing file.
    EXPECT_FALSE(file.open(folder_ / "missing" / "below.bin"));
    EXPECT_EQ(file.failure(), platform::FileReader::Failure::missing);
    EXPECT_FALSE(file.open(folder_));
    EXPECT_EQ(file.failure(), platform::FileReader::Failure::not_regular);
    EXPECT_FALSE(file.is_open());

    // A failure is forgotten once another file opens.
    ASSERT_TRUE(file.open(Write("small.bin", "abc"))) << file.error();
    EXPECT_EQ(file.failure(), platform::FileReader::Failure::none);
    EXPECT_EQ(Read(file, 0, 3), "abc");
}

#ifndef _WIN32
TEST_F(FileReaderTest, APipeOrADeviceIsRefusedWithoutWaiting) {
    const fs::path pipe = folder_ / "pipe.arc";
    // Opening a FIFO for reading blocks until a writer appears, so this test hangs if open does
    // so.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& path : {pipe, fs::path("/dev/zero")}) {
        platform::FileReader file;
        EXPECT_FALSE(file.open(path)) << path;
        EXPECT_EQ(file.failure(), platform::FileReader::Failure::not_regular) << path;
    }
}
#endif

}  // namespace
