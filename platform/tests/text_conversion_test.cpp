#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace {

TEST(SettingsText, Utf8StaysAsItIs) {
    for (const char* text : {"", "C:\\Games\\plain", "C:\\Spiele\\M\xC3\xBCsik", "\xE6\x97\xA5\xE6\x9C\xAC"})
        EXPECT_EQ(platform::settings_text_to_utf8(text), text);
}

TEST(SettingsText, OtherTextIsTakenInTheAnsiCodePageOnWindows) {
    const std::string ansi = "C:\\Musique\\caf\xE9";
    const std::string converted = platform::settings_text_to_utf8(ansi);
    if (platform::is_windows) {
        // Whatever the code page, the text is UTF-8 now and its ASCII part is unchanged.
        EXPECT_NE(converted, ansi);
        EXPECT_TRUE(converted.starts_with("C:\\Musique\\caf"));
        EXPECT_EQ(platform::from_path(platform::to_path(converted)), converted);
    } else {
        EXPECT_EQ(converted, ansi);  // file names are bytes here
    }
}

TEST(SettingsText, TextTakenInTheAnsiCodePageGoesBackToItsBytes) {
    const std::string ansi = "C:\\Musique\\caf\xE9";
    EXPECT_EQ(platform::settings_text_is_ansi(ansi), platform::is_windows);
    EXPECT_FALSE(platform::settings_text_is_ansi("C:\\Spiele\\M\xC3\xBCsik"));
    EXPECT_FALSE(platform::settings_text_is_ansi(""));
    EXPECT_EQ(platform::settings_text_to_ansi(platform::settings_text_to_utf8(ansi)), ansi);
}

TEST(PathText, TextThatIsNoUtf8NamesNoFileAndNeverThrows) {
    std::filesystem::path path;
    EXPECT_NO_THROW(path = platform::to_path("caf\xE9\xFF\xFE.ini"));
    std::error_code error;
    EXPECT_FALSE(std::filesystem::exists(path, error));
    EXPECT_NO_THROW(platform::from_path(path));
}

}  // namespace
