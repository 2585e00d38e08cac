/*
 * Checks how config.ini is read into ConfigValues and written back with its comment block, and
 * checks the helpers trim and page_size_setting. read_config yields music_path, num_menu_items and
 * steam_path even when they are absent, with "" as their value. write_config writes the heading,
 * then the settings with their comments. A ConfigForm handed from read_config to write_config
 * carries the form the file was read in, so the rewrite matches it. The tests outside Windows
 * cover a write cut short by a size limit, a FIFO that cannot be read, and a symbolic link.
 */
#include "mod_manager/setup/settings_file.h"

#include "mod_manager/tests/work_folder.h"
#include "platform/tests/file_size_limit.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace mod_manager {
namespace {

using test::captured_errors;

using test::WorkFolderTest;

// The line end write_config uses on this platform, so expected texts compare byte for byte.
const std::string eol = platform::is_windows ? "\r\n" : "\n";

// Ends every text with eol, the way write_config ends each line it writes.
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
    // A missing file reads as three empty settings, and writing those gives exactly these eighteen
    // lines.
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
    // Only spaces are trimmed, so the tab stays and "\tnum_menu_items" is a key of its own, while
    // num_menu_items stays "". The value is split at the first "=", so "a" gets "b=c". Lines that
    // start with "#" after trimming, and lines without "=", are skipped. Keys keep their case, a
    // later duplicate wins, and "\r" is dropped.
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
    // Keys without a comment block come out in byte order ahead of the first commented setting;
    // "Steam_Path" sorts before "foo" because capitals come first.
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
    // Even after the error, the three settings are returned with empty values.
    EXPECT_EQ(values.size(), 3u);
}

TEST_F(SettingsFileTest, UnwritableFileIsReported) {
    std::filesystem::create_directory("config.ini");  // a folder cannot be opened as a file
    ::testing::internal::CaptureStderr();
    write_config("config.ini", {}, config_comments());
    EXPECT_EQ(captured_errors(), "Error opening file: config.ini\n");
}

// A rewrite keeps the form the file was read in, so that the editor that wrote it shows it alike.
TEST_F(SettingsFileTest, RewriteKeepsTheFormTheFileWasReadIn) {
    struct Case {
        const char* form;
        std::string file;
        std::string steam_path;  // as read, in UTF-8
        std::string rewritten;
    };
    const ConfigComments comments = config_comments();
    // The file as the manager writes it, with the game folder in UTF-8 and in the ANSI code page.
    write_config("config.ini",
                 {{"music_path", ""}, {"num_menu_items", ""}, {"steam_path", "D:\\Caf\xC3\xA9"}}, comments);
    const std::string utf8 = read_file("config.ini");
    // Drops the two UTF-8 bytes C3 A9 and the line end that close the last line, steam_path, and
    // puts the single byte E9 in their place.
    const std::string ansi = utf8.substr(0, utf8.size() - 2 - eol.size()) + "\xE9" + eol;
    const std::string mark = "\xEF\xBB\xBF";
    // The ANSI code page's "\xE9" is taken as that code page's letter on Windows, as a byte elsewhere.
    const std::string ansi_path = platform::settings_text_to_utf8("D:\\Caf\xE9");
    // A file read with the mark is rewritten with it, even when it held a single setting. An ANSI
    // file comes back byte for byte.
    const Case cases[] = {
        {"UTF-8", utf8, "D:\\Caf\xC3\xA9", utf8},
        {"UTF-8 with its mark", mark + utf8, "D:\\Caf\xC3\xA9", mark + utf8},
        {"a mark before a setting", mark + "steam_path=D:\\Caf\xC3\xA9" + eol, "D:\\Caf\xC3\xA9",
         mark + utf8},
        {"ANSI", ansi, ansi_path, ansi},
    };
    for (const Case& c : cases) {
        write_file("config.ini", c.file);
        ConfigForm form;
        // read_config records in form how the file was encoded.
        const ConfigValues values = read_config("config.ini", comments, form);
        EXPECT_EQ(values.at("steam_path"), c.steam_path) << c.form;
        EXPECT_EQ(values.size(), 3u) << c.form;
        write_config("config.ini", values, comments, form);
        EXPECT_EQ(read_file("config.ini"), c.rewritten) << c.form;
    }
}

TEST_F(SettingsFileTest, LeftoverOfAStoppedRewriteIsRemoved) {
    // In the form that parse_hidden_name reads: process 4000000000, counter 0, a ".new" file.
    const std::string leftover = "." + config_ini + ".4000000000.0.new";  // of no running process
    write_file(leftover, "half a file");
    write_file("config.ini", "steam_path=x\n");
    const ConfigComments comments = config_comments();
    write_config("config.ini", read_config("config.ini", comments), comments);
    EXPECT_FALSE(exists(leftover));
    // Only config.ini remains, so the rewrite left no side file of its own either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

#ifndef _WIN32
TEST_F(SettingsFileTest, AFailedRewriteLeavesTheFileAsItWasAndNamesTheCause) {
    const std::string before = "steam_path = D:\\Games\\X\n# mine\n";
    write_file("config.ini", before);
    const ConfigComments comments = config_comments();
    const ConfigValues values = read_config("config.ini", comments);
    std::string errors;
    {
        // The eighteen-line text is longer than 256 bytes, so the write fails partway through.
        const platform::test_support::FileSizeLimit limit(256);
        ::testing::internal::CaptureStderr();
        write_config("config.ini", values, comments);
        errors = captured_errors();
    }
    EXPECT_EQ(errors, "Error writing file: config.ini (File too large); the file stays as it was\n");
    EXPECT_EQ(read_file("config.ini"), before);
    // Neither the original nor a half-written side file is disturbed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

// A file that is there but cannot be read keeps its settings: the defaults are not written over it.
TEST_F(SettingsFileTest, AFileThatCannotBeReadIsLeftAsItWas) {
    ASSERT_EQ(::mkfifo("config.ini", 0600), 0);  // never read: it would wait for a writer
    const ConfigComments comments = config_comments();
    ConfigForm form;
    ::testing::internal::CaptureStderr();
    const ConfigValues values = read_config("config.ini", comments, form);
    // With the form from the failed read, write_config refuses to replace the file. The system's
    // reason between the parentheses varies, hence the checks on both ends of the text.
    write_config("config.ini", values, comments, form);
    const std::string errors = captured_errors();
    EXPECT_TRUE(errors.starts_with("Error: Could not open config file: config.ini\n"
                                   "Error reading file: config.ini ("))
        << errors;
    EXPECT_TRUE(errors.ends_with("); the file stays as it was\n")) << errors;
    EXPECT_TRUE(std::filesystem::is_fifo("config.ini"));
    EXPECT_EQ(values.at("steam_path"), "");
}

TEST_F(SettingsFileTest, ALinkToTheFileStaysAndLeadsToTheRewrite) {
    write_file("kept/config.ini", "steam_path=x\n");
    std::filesystem::create_symlink("kept/config.ini", "config.ini");
    const ConfigComments comments = config_comments();
    write_config("config.ini", read_config("config.ini", comments), comments);
    EXPECT_TRUE(std::filesystem::is_symlink("config.ini"));
    // The target of the link holds the rewrite: the end of the steam_path example, then the
    // setting.
    EXPECT_TRUE(read_file("kept/config.ini").ends_with(" Arena Anthology\nsteam_path=x\n"));
}
#endif

TEST(Trim, RemovesBlanksOnlyAtBothEnds) {
    EXPECT_EQ(trim("  a b  "), "a b");
    EXPECT_EQ(trim("   "), "");
    // Tabs count as text, not as blanks.
    EXPECT_EQ(trim("\ta\t"), "\ta\t");
}

TEST(PageSizeSetting, TakesNumbersAboveNine) {
    struct Case {
        const char* value;
        int size;
    };
    // A leading number of at least 10 is taken, even with a leading space, a "+" or trailing
    // letters. Anything else gives 20: "", below 10, negative, not a number, or too large for int.
    const Case cases[] = {{"", 20},    {"5", 20},   {"9", 20},   {"10", 10},           {"40abc", 40},
                          {"abc", 20}, {" 30", 30}, {"-40", 20}, {"123456789012", 20}, {"+12", 12}};
    for (const Case& c : cases) EXPECT_EQ(page_size_setting(c.value), c.size) << c.value;
}

}  // namespace
}  // namespace mod_manager
