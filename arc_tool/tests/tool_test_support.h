// A test fixture that runs tessary's code in a fresh working folder and helpers that build
// archives byte by byte, independently of the tool's own writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "arc_tool/command_line.h"
#include "arc_tool/tool_settings.h"

// Gives each test its own empty working folder and fresh tool settings, and restores the previous
// folder afterwards. Its helpers run the tool and read and write files relative to that folder.
class ToolTest : public testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        // A folder of this process's own, so that two test runs side by side never share one.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tessary_test_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   "_" + std::to_string(std::random_device()()));
        // remove_all clears any folder left under the same name before it is made again.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        // Settings are reset at both ends, so no option of one test reaches the next.
        ResetToolSettings();
    }
    void TearDown() override {
        ResetToolSettings();
        std::filesystem::current_path(previous_);
        // The error_code form of remove_all does not throw, so a folder that cannot be fully
        // removed does not abort TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Runs the whole tool; returns what it printed.
    std::string Run(const std::vector<std::string>& arguments, int* exit_code = nullptr) {
        // Standard output is captured around RunTessary, and the exit code is handed back only
        // when a pointer is given.
        testing::internal::CaptureStdout();
        const int code = RunTessary(arguments);
        if (exit_code) *exit_code = code;
        return testing::internal::GetCapturedStdout();
    }

    static void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path p(path);
        // Parent folders are created first so that a path with folders can be written.
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened reads as empty.
    static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Reads in binary mode so CR LF line ends reach the comparison unchanged.
    static std::string ReadText(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

  private:
    // previous_ is the working folder before SetUp, restored in TearDown, and folder_ is the
    // test's own folder.
    std::filesystem::path previous_, folder_;
};

// One entry of a hand-built archive.
struct RawEntry {
    std::string name;
    std::uint32_t hash = 0;
    // The bytes placed in the data area, compressed or not.
    std::vector<std::uint8_t> stored;
    std::uint32_t realSize = 0;
    // Three bits packed beside realSize in the same field.
    std::uint32_t flagBits = 2;
    // Overrides for damaged archives.
    std::int64_t offset = -1;
    std::int64_t compressedSize = -1;
};

enum class RawOrder { little, big };

// Header, table of 80-byte records and data, laid out by hand: the data of each entry follows
// the previous one from data_start on.
inline std::vector<std::uint8_t> BuildArchive(const std::vector<RawEntry>& entries, RawOrder order,
                                              bool is_3ds = false, std::uint32_t data_start = 0,
                                              std::int64_t count_override = -1) {
    const bool big = order == RawOrder::big;
    // Writes v at index at in the archive's byte order.
    auto put32 = [&](std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
    };
    // The 3ds header is 4 bytes longer, and those bytes stay zero.
    const std::size_t header = is_3ds ? 12 : 8;
    const std::size_t table_end = header + 80 * entries.size();
    if (data_start == 0) data_start = static_cast<std::uint32_t>(table_end);
    // The buffer is zero-filled up to data_start, so names shorter than 64 bytes are padded with
    // zeros.
    std::vector<std::uint8_t> out(data_start, 0);
    if (big) {
        out[0] = 0, out[1] = 'C', out[2] = 'R', out[3] = 'A';
    } else {
        out[0] = 'A', out[1] = 'R', out[2] = 'C', out[3] = 0;
    }
    // The count is cut to 16 bits, and count_override lets the header claim more records than are
    // written.
    const auto count = static_cast<std::uint16_t>(
        count_override >= 0 ? count_override : static_cast<std::int64_t>(entries.size()));
    // Bytes 4 to 7 hold two 16-bit fields in the archive's byte order: the value 7 and the entry
    // count.
    out[4] = big ? 0 : 7;
    out[5] = big ? 7 : 0;
    out[6] = static_cast<std::uint8_t>(big ? count >> 8 : count & 0xFF);
    out[7] = static_cast<std::uint8_t>(big ? count & 0xFF : count >> 8);
    std::uint32_t offset = data_start;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        const std::size_t at = header + 80 * i;
        // Names longer than 64 bytes are cut to 64 with no terminating zero.
        std::copy(e.name.begin(),
                  e.name.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(e.name.size(), 64)),
                  out.begin() + static_cast<std::ptrdiff_t>(at));
        put32(out, at + 64, e.hash);
        put32(out, at + 68,
              e.compressedSize >= 0 ? static_cast<std::uint32_t>(e.compressedSize)
                                    : static_cast<std::uint32_t>(e.stored.size()));
        // Little endian keeps realSize in the low 29 bits with flagBits above, while big endian
        // shifts realSize up by 3 over the flags. realSize 3000 with flags 2 gives 0x40000BB8 and
        // 0x5DC2 respectively.
        put32(out, at + 72, big ? (e.realSize << 3) | e.flagBits : e.realSize | (e.flagBits << 29));
        put32(out, at + 76, e.offset >= 0 ? static_cast<std::uint32_t>(e.offset) : offset);
        // The running offset grows by the actual stored size, even when an entry's offset or size
        // is overridden.
        offset += static_cast<std::uint32_t>(e.stored.size());
    }
    // Data follows in table order, so the unoverridden offsets match where each entry's bytes
    // land.
    for (const RawEntry& e : entries) out.insert(out.end(), e.stored.begin(), e.stored.end());
    return out;
}

// Copies the characters without a terminator. A literal passed in becomes a std::string through
// const char*, so it ends at its first zero byte.
inline std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}
