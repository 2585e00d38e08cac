#include "arc_tool/archive_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"

namespace {

void SetKeyVariable(const char* value) {
#ifdef _WIN32
    _putenv_s(kArchiveKeyVariable, value ? value : "");
#else
    if (value) {
        setenv(kArchiveKeyVariable, value, 1);
    } else {
        unsetenv(kArchiveKeyVariable);
    }
#endif
}

}  // namespace

// The key comes from the environment first, else from the first line of the key file beside the
// program; it is never part of the program.
TEST(ArchiveKey, EnvironmentFirstThenTheKeyFileBesideTheProgram) {
    const std::filesystem::path key_file = platform::executable_path().parent_path() / kArchiveKeyFileName;
    std::filesystem::remove(key_file);

    SetKeyVariable(nullptr);
    EXPECT_FALSE(FindArchiveKey().has_value());

    std::ofstream(key_file, std::ios::binary) << "key from the file\r\nsecond line\r\n";
    EXPECT_EQ(FindArchiveKey(), "key from the file");

    SetKeyVariable("key from the environment");
    EXPECT_EQ(FindArchiveKey(), "key from the environment");

    SetKeyVariable(nullptr);
    std::filesystem::remove(key_file);
}
