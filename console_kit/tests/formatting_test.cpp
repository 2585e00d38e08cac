/*
 * Checks to_hex_upper against a table of values and widths, and get_file_size on a temporary file,
 * first while it exists and then after it is removed.
 */
#include "console_kit/formatting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace console_kit {
namespace {

TEST(ToHexUpper, PadsToWidthAndUsesCapitals) {
    struct Case {
        int value;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {0, 2, "00"},     {10, 2, "0A"},       {255, 2, "FF"}, {256, 2, "100"},
        {4095, 2, "FFF"}, {-1, 2, "FFFFFFFF"}, {5, 0, "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_hex_upper(c.value, c.width), c.text) << c.value;
}

TEST(GetFileSize, ReportsSizeAndThrowsForMissingFile) {
    const auto path = std::filesystem::temp_directory_path() / "console_kit_size_test.bin";
    {
        std::ofstream file(path, std::ios::binary);
        file << std::string(1234, 'x');
    }
    EXPECT_EQ(get_file_size(path.string()), 1234u);
    std::filesystem::remove(path);
    // Once the file is gone the size request throws instead of returning a value.
    EXPECT_THROW(get_file_size(path.string()), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace console_kit
