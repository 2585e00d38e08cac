// A fixture for tests that write files: each test gets an empty folder of its own under the
// system's temporary folder, removed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace platform::test_support {

class TemporaryFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder of this process's own, so that two test runs side by side never share one.
        folder_ = std::filesystem::temp_directory_path() / ("tavroc_" + std::string(test->test_suite_name()) + "_" +
                                                            test->name() + "_" + std::to_string(std::random_device()()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    static std::string ReadWholeFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                      std::filesystem::directory_iterator()));
    }

    std::filesystem::path folder_;
};

}  // namespace platform::test_support
