// Fixtures for the archive tool's tests: byte strings, little-endian words and temporary folders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace afs_test {

using bytes = std::vector<std::uint8_t>;

inline bytes text_bytes(std::string_view text) {
    return bytes(text.begin(), text.end());
}

// Stores a little-endian word, growing the buffer when needed (written independently of the
// tool's own helpers, so a fault there cannot hide in the expectations).
inline void put32(bytes& data, std::size_t at, std::uint32_t value) {
    if (data.size() < at + 4) data.resize(at + 4);
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void put_text(bytes& data, std::size_t at, std::string_view text) {
    if (data.size() < at + text.size()) data.resize(at + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) data[at + i] = static_cast<std::uint8_t>(text[i]);
}

inline void write_file(const std::filesystem::path& path, const bytes& data) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(file.good()) << path;
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
    write_file(path, text_bytes(text));
}

inline bytes read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A fresh folder that is made the working folder for the test's lifetime, so that relative
// paths and the alias file lookup behave as they do for a user.
class WorkFolder {
  public:
    WorkFolder() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        root_ = std::filesystem::temp_directory_path() / ("afs_tool_test_" + std::to_string(random()));
        std::filesystem::create_directories(root_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

// A relative path text with the platform's separator between the parts.
inline std::string join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) {
        if (!text.empty()) text += platform::path_separator;
        text += part;
    }
    return text;
}

// Names in a folder, sorted.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(platform::from_path(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace afs_test
