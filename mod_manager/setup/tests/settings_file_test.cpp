#include "mod_manager/setup/settings_file.h"

#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

using test::captured_errors;

using test::WorkFolderTest;

const std::string eol = platform::is_windows ? "\r\n" : "\n";

std::string lines(std::initializer_list<const char*> texts) {
    std::string joined;
    for (const char* text : texts) joined += std::string(text) + eol;
    return joined;
}

class SettingsFileTest : public WorkFolderTest {};

TEST_F(SettingsFileTest, FirstStartWritesTheEighteenLines) {
    const ConfigComments comments = config_comments();
    ConfigValues values = read_config("config.ini", comments);
    EXPECT_EQ(values, (ConfigValues{{"music_path", ""}, {"num_menu_items", ""}, {"steam_path", ""}}));
    write_config("config.ini", values, comments);
    EXPECT_EQ(
        read_file("config.ini"),
        lines({"", "# TAVRO COLLECTION MOD MANAGER v0.6.5.1 CONFIG", "",
               "# 'music_path' is the location where your music files are located",
               "# Example:", "# music_path=C:\\Music", "music_path=", "",
               "# The number maximum number of items that will be displayed per page in the menus",
               "# Default: 20 / Minimum Value: 5", "# Example:", "# num_menu_items=40", "num_menu_items=", "",
               "# 'steam_path' is the location of your TAVROC", "# Example:",
               "# steam_path=C:\\Program Files (x86)\\Steam\\steamapps\\common\\BRIMSEL vs. ARDANEX Arena "
               "Anthology",
               "steam_path="}));
}

TEST_F(SettingsFileTest, ReadingTrimsSplitsAndKeepsUnknownKeys) {
    write_file("config.ini",
               "   steam_path  =  D:\\Games\\X   \n"
               "   # a comment = not a setting\n"
               "a=b=c\n"
               "no equals sign here\n"
               "\tnum_menu_items=40\n"
               "foo=bar\n"
               "Steam_Path=other\n"
               "music_path=first\r\n"
               "music_path=second\r\n");
    const ConfigValues values = read_config("config.ini", config_comments());
    EXPECT_EQ(values, (ConfigValues{{"Steam_Path", "other"},
                                    {"\tnum_menu_items", "40"},
                                    {"a", "b=c"},
                                    {"foo", "bar"},
                                    {"music_path", "second"},
                                    {"num_menu_items", ""},
                                    {"steam_path", "D:\\Games\\X"}}));
}

TEST_F(SettingsFileTest, RewriteKeepsOwnKeysInByteOrderWithoutComments) {
    write_file("config.ini", "foo=bar\nSteam_Path=x\n");
    const ConfigComments comments = config_comments();
    write_config("config.ini", read_config("config.ini", comments), comments);
    const std::string text = read_file("config.ini");
    const std::size_t upper = text.find("Steam_Path=x" + eol);
    const std::size_t foo = text.find(eol + "foo=bar" + eol + eol + "# 'music_path'");
    ASSERT_NE(upper, std::string::npos);
    ASSERT_NE(foo, std::string::npos);
    EXPECT_LT(upper, foo);
}

TEST_F(SettingsFileTest, MissingFileIsReportedAndGivesDefaults) {
    ::testing::internal::CaptureStderr();
    const ConfigValues values = read_config("config.ini", config_comments());
    EXPECT_EQ(captured_errors(), "Error: Could not open config file: config.ini\n");
    EXPECT_EQ(values.size(), 3u);
}

TEST_F(SettingsFileTest, UnwritableFileIsReported) {
    std::filesystem::create_directory("config.ini");  // a folder cannot be opened as a file
    ::testing::internal::CaptureStderr();
    write_config("config.ini", {}, config_comments());
    EXPECT_EQ(captured_errors(), "Error opening file: config.ini\n");
}

TEST(Trim, RemovesBlanksOnlyAtBothEnds) {
    EXPECT_EQ(trim("  a b  "), "a b");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim("\ta\t"), "\ta\t");
}

TEST(PageSizeSetting, TakesNumbersAboveNine) {
    struct Case {
        const char* value;
        int size;
    };
    const Case cases[] = {{"", 20},    {"5", 20},   {"9", 20},   {"10", 10},           {"40abc", 40},
                          {"abc", 20}, {" 30", 30}, {"-40", 20}, {"123456789012", 20}, {"+12", 12}};
    for (const Case& c : cases) EXPECT_EQ(page_size_setting(c.value), c.size) << c.value;
}

}  // namespace
}  // namespace mod_manager
