#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "platform/tests/temporary_folder_fixture.h"
#ifdef _WIN32
#include "platform/win32/text_conversion.h"
#endif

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

using PathText = platform::test_support::TemporaryFolderTest;

// Names that are no UTF-8 (an archive's entry names in the ANSI code page) name files of their own:
// two of them that differ in such a byte are two files. The bytes B0 A1 and B0 A2 are characters in
// the usual ANSI code pages, of one byte or of two, so that this holds whatever the system uses.
TEST_F(PathText, TextThatIsNoUtf8NamesAFileOfItsOwn) {
    const std::filesystem::path folder = folder_;
    const std::string first = "caf\xB0\xA1.ini", second = "caf\xB0\xA2.ini";
    std::filesystem::path path;
    EXPECT_NO_THROW(path = folder / platform::to_path(first));
    std::ofstream(path, std::ios::binary) << "first";
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(folder / platform::to_path(second)));
    EXPECT_TRUE(std::filesystem::exists(platform::to_path(platform::from_path(folder) + "/" + first)));

    // A listing gives the name back as Windows spells it in the ANSI code page, as UTF-8; the
    // bytes themselves elsewhere.
    ASSERT_EQ(FilesInFolder(), 1u);
    const std::string listed =
        platform::from_path(std::filesystem::directory_iterator(folder)->path().filename());
    EXPECT_EQ(listed, platform::settings_text_to_utf8(first));
    EXPECT_EQ(platform::file_name_key(platform::to_path(listed)),
              platform::file_name_key(platform::to_path(first)));
}

#ifdef _WIN32

constexpr unsigned kWestern = 1252;
constexpr unsigned kJapanese = 932;

struct NameCase {
    const char* text;
    unsigned code_page;
    const wchar_t* name;
};

TEST(FileNameText, EachPartIsUtf8OrInTheCodePage) {
    const NameCase cases[] = {
        {"C:\\Spiele\\M\xC3\xBCsik\\a.txt", kWestern, L"C:\\Spiele\\M\u00FCsik\\a.txt"},  // UTF-8 throughout
        {"m\xE9", kWestern, L"m\u00E9"},
        {"m\xE8", kWestern, L"m\u00E8"},
        // A folder given as UTF-8 keeps its name beside an entry name in the code page.
        {"p\xC3\xA4\x63k \xC3\xBC\\m\xE9.00000001", kWestern, L"p\u00E4ck \u00FC\\m\u00E9.00000001"},
        {"a/\xE9/b\xC3\xA9", kWestern, L"a/\u00E9/b\u00E9"},
        {"\x83\x65\x83X\x83g\x82\xA0", kJapanese, L"\u30C6\u30B9\u30C8\u3042"},
        {"\x83\x65\x83X\x83g\x82\xA2", kJapanese, L"\u30C6\u30B9\u30C8\u3044"},
        // The second byte of a Shift-JIS character may be that of "\": it stays in the character.
        {"d\\\x83\\.txt", kJapanese, L"d\\\u30BD.txt"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::detail::widen_name(c.text, c.code_page), c.name);
    }
}

TEST(ConsoleText, Utf8RunsFrameBytesAndOtherBytes) {
    const NameCase cases[] = {
        // UTF-8 as it is.
        {"Wrote p\xC3\xA4\x63k \xC3\xBC\\a.00000001 (copied)\n", kWestern,
         L"Wrote p\u00E4ck \u00FC\\a.00000001 (copied)\n"},
        // Box frames (code page 437), also around UTF-8 whose bytes include frame bytes (0xBC).
        {"    \xC9\xCD\xCD\xCD\xBB\n    \xBA m\xC3\xBC \xBA\n    \xC8\xCD\xCD\xCD\xBC\n", kWestern,
         L"    \u2554\u2550\u2550\u2550\u2557\n"
         L"    \u2551 m\u00FC \u2551\n"
         L"    \u255A\u2550\u2550\u2550\u255D\n"},
        // Neither: an entry name in the code page, shown as the file is named.
        {"Wrote d\\m\xE9.00000001 (copied)\n", kWestern, L"Wrote d\\m\u00E9.00000001 (copied)\n"},
        {"\xBA Wrote d\\m\xE9 \xBA", kWestern, L"\u2551 Wrote d\\m\u00E9 \u2551"},
        {"Wrote \x83\x65\x83X\x83g\x82\xA0.00000001\n", kJapanese,
         L"Wrote \u30C6\u30B9\u30C8\u3042.00000001\n"},
        // Frame bytes within a word of the code page are its characters.
        {"\xC9t\xE9", kWestern, L"\u00C9t\u00E9"},
        {"", kWestern, L""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::detail::console_characters(c.text, c.code_page), c.name);
    }
}

#endif

}  // namespace
