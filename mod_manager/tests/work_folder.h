// A test fixture that runs each test in a fresh empty working folder, as the mod manager runs
// from its own folder, with the program-wide state reset and key waits ending at once.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console_kit/menu.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/testing.h"

namespace mod_manager::test {

// What was written to the error stream since CaptureStderr, with line ends as "\n".
inline std::string captured_errors() {
    std::string text = ::testing::internal::GetCapturedStderr();
    std::erase(text, '\r');
    return text;
}

// Sets $HOME for its lifetime (where the Linux build looks for Steam's folders); no effect on
// Windows, which has no such lookup.
class HomeFolder {
  public:
    explicit HomeFolder([[maybe_unused]] const std::string& home) {
#ifndef _WIN32
        const char* previous = std::getenv("HOME");
        had_ = previous != nullptr;
        if (had_) saved_ = previous;
        ::setenv("HOME", home.c_str(), 1);
#endif
    }
    ~HomeFolder() {
#ifndef _WIN32
        if (had_) {
            ::setenv("HOME", saved_.c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
#endif
    }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

  private:
    bool had_ = false;
    std::string saved_;
};

class WorkFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("tavroc_manager_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        app = ManagerState{};
        console_kit::num_menu_items = 20;
        platform::testing::use_scripted_input("");  // every wait ends at once
    }

    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    static void write_file(const std::string& path, const std::string& bytes) {
        const std::filesystem::path file(path);
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }

    static std::string read_file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    std::filesystem::path folder_;

  private:
    std::filesystem::path previous_;
};

}  // namespace mod_manager::test
