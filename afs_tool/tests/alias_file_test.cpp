// Reading the alias file and naming members by it.
#include "afs_tool/alias_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "test_support.h"

namespace afs {
namespace {

using Map = std::map<std::string, std::string>;

// A message makes the current test fail, yet the catalogue is still returned, so the caller's own
// checks run too.
AliasCatalogue read_ok(std::string_view text) {
    AliasCatalogue catalogue;
    EXPECT_EQ(read_alias_text(text, catalogue), message_list{});
    return catalogue;
}

TEST(AliasFile, ReadsTheExampleLines) {
    const AliasCatalogue catalogue = read_ok(
        "007=Intro\r\n"
        "st01.000=Stage!!\r\n"
        "st01.001=Stage!!\n"
        "st02.000=Stage!!\n"
        "st01.arc=First stage\n"
        "# heading\n");
    // Keys and names are upper-cased, and a key with no "." gets the TAVROS2 prefix. The "!!"
    // counter runs 00, 01, 02 over the three Stage!! lines, even though the third belongs to ST02.
    // name_to_number stores the text after the key's ".".
    EXPECT_EQ(catalogue.number_to_name, (Map{{"TAVROS2.007", "INTRO"},
                                             {"ST01.000", "STAGE00"},
                                             {"ST01.001", "STAGE01"},
                                             {"ST02.000", "STAGE02"},
                                             {"ST01.ARC", "FIRST STAGE"}}));
    EXPECT_EQ(catalogue.name_to_number, (Map{{"TAVROS2.INTRO", "007"},
                                             {"ST01.STAGE00", "000"},
                                             {"ST01.STAGE01", "001"},
                                             {"ST02.STAGE02", "000"},
                                             {"ST01.FIRST STAGE", "ARC"}}));
    // Member 2 of ST01 has no alias, so it falls back to F plus three digits, and ".BIN" is
    // appended.
    EXPECT_EQ(member_file_name(catalogue, "ST01", 1), "STAGE01.BIN");
    EXPECT_EQ(member_file_name(catalogue, "ST01", 2), "F002.BIN");
    EXPECT_EQ(member_file_name(catalogue, "TAVROS2", 7), "INTRO.BIN");
}

TEST(AliasFile, LinesAreTakenAsTheyStand) {
    struct Case {
        const char* line;
        Map number_to_name;
    };
    // Nothing is trimmed: spaces around "=" stay in the key and the name, and only the first "="
    // splits, as "a=b" shows. Lines with an empty part or with no "=" add nothing.
    const std::vector<Case> cases{
        {"007 = Intro", {{"TAVROS2.007 ", " INTRO"}}},
        {"007=Intro.part", {{"007=INTRO.PART", "INTRO.PART"}}},
        {"st01.005=a=b", {{"ST01.005", "A=B"}}},
        {"st01.005=", {}},                                                    // empty name
        {"=Intro", {}},                                                       // empty key
        {"no equals sign", {}},                                               // not an alias line
        {"st01.005=\xC3\xA9t\xC3\xA9", {{"ST01.005", "\xC3\xA9T\xC3\xA9"}}},  // only a to z change case
    };
    // The line is streamed after the expectation, so a failure names its case.
    for (const Case& c : cases) EXPECT_EQ(read_ok(c.line).number_to_name, c.number_to_name) << c.line;
}

// A line saved in the ANSI code page is read as its UTF-8 on Windows, the form in which a folder
// listing gives the members' names back; elsewhere names are bytes, and stay as they are.
TEST(AliasFile, AnAnsiLineIsTakenAsAFolderListingGivesItsNames) {
    const AliasCatalogue catalogue = read_ok("st01.005=\xE9t\xE9\nst01.006=\xE8t\xE9\n");
    EXPECT_EQ(catalogue.number_to_name.at("ST01.005"), platform::settings_text_to_utf8("\xE9T\xE9"));
    EXPECT_EQ(catalogue.number_to_name.at("ST01.006"), platform::settings_text_to_utf8("\xE8T\xE9"));
    // name_to_number is keyed by the converted name too, so a build finds the member under the
    // name the folder listing returns.
    EXPECT_EQ(catalogue.name_to_number.at("ST01." + platform::settings_text_to_utf8("\xE8T\xE9")), "006");
}

// Seventeen lines share one template, so the counter reaches 16, written as hex 10. The ST02
// template starts again at 00, and only the first "!!" in a name is replaced.
TEST(AliasFile, CountersRunPerTemplateThroughTheWholeFile) {
    std::string text;
    for (int i = 0; i < 17; ++i)
        text += "st01." + member_number_text(static_cast<std::size_t>(i)) + "=Track!!\n";
    text += "st02.000=A!!B!!\n";
    const AliasCatalogue catalogue = read_ok(text);
    EXPECT_EQ(catalogue.number_to_name.at("ST01.000"), "TRACK00");
    EXPECT_EQ(catalogue.number_to_name.at("ST01.015"), "TRACK0F");
    EXPECT_EQ(catalogue.number_to_name.at("ST01.016"), "TRACK10");
    EXPECT_EQ(catalogue.number_to_name.at("ST02.000"), "A00B!!");
}

// Reading the same text twice gives 00 both times, so no counter survives between readings.
TEST(AliasFile, CountersRestartWithEveryReading) {
    EXPECT_EQ(read_ok("a.000=x!!").number_to_name.at("A.000"), "X00");
    EXPECT_EQ(read_ok("a.000=x!!").number_to_name.at("A.000"), "X00");
}

// number_to_name keeps the later name. name_to_number keeps both entries, because their keys
// differ.
TEST(AliasFile, SameNumberTwiceKeepsTheLaterNameForUnpackingAndBothForBuilding) {
    const AliasCatalogue catalogue = read_ok("a.000=First\na.000=Second\n");
    EXPECT_EQ(member_file_name(catalogue, "A", 0), "SECOND.BIN");
    EXPECT_EQ(catalogue.name_to_number, (Map{{"A.FIRST", "000"}, {"A.SECOND", "000"}}));
}

// Names are compared after upper-casing and within one archive prefix. The message gives the
// clashing archive.name and the number part of the first line's key.
TEST(AliasFile, SameNameTwiceInOneArchiveStops) {
    struct Case {
        const char* text;
        message_list expected;
    };
    const std::vector<Case> cases{
        {"a.000=Intro\na.001=intro\n", {"ERROR: DUPLICATE FILE NAME FOUND IN ALIAS FILE", "A.INTRO", "000"}},
        {"a.000=Intro\na.000=Intro\n", {"ERROR: DUPLICATE FILE NAME FOUND IN ALIAS FILE", "A.INTRO", "000"}},
        {"st01.arc=Same\nst01.sngw=Same\n",
         {"ERROR: DUPLICATE FILE NAME FOUND IN ALIAS FILE", "ST01.SAME", "ARC"}},
    };
    for (const Case& c : cases) {
        AliasCatalogue catalogue;
        EXPECT_EQ(read_alias_text(c.text, catalogue), c.expected) << c.text;
    }
    // The same name in two archives is no duplicate.
    read_ok("a.000=Intro\nb.000=Intro\n");
}

// With no aliases the number is zero-padded to at least three digits, and 1000 keeps all four.
// Empty text reads without messages.
TEST(AliasFile, NoAliasesNamesEveryMemberByNumber) {
    const AliasCatalogue catalogue = read_ok("# comments only\n\n");
    EXPECT_TRUE(catalogue.number_to_name.empty());
    EXPECT_EQ(member_file_name(catalogue, "ST01", 0), "F000.BIN");
    EXPECT_EQ(member_file_name(catalogue, "ST01", 999), "F999.BIN");
    EXPECT_EQ(member_file_name(catalogue, "ST01", 1000), "F1000.BIN");
    EXPECT_EQ(member_file_name(read_ok(""), "X", 42), "F042.BIN");
}

// Names that are empty, "." or "..", or that hold a separator, a colon, or a control or zero byte
// are unsafe. So is a device name before the first "." or before a trailing space. Longer words
// that only begin like a device name, such as CONSOLE or COM10, stay safe.
TEST(AliasFile, MemberNamesThatWouldLeaveTheFolderAreNotSafe) {
    const std::vector<std::pair<std::string_view, bool>> cases{
        {"INTRO.BIN", true},
        {" INTRO.BIN", true},
        {"...BIN", true},
        {"CONSOLE.BIN", true},
        {"COM10.BIN", true},
        {"A!B.BIN", true},
        {"..", false},
        {".", false},
        {"", false},
        {"..\\..\\X.BIN", false},
        {"../../X.BIN", false},
        {"/ETC/X.BIN", false},
        {"\\X.BIN", false},
        {"C:X.BIN", false},
        {"C:\\X.BIN", false},
        {"X.BIN:STREAM", false},
        {"CON.BIN", false},
        {"NUL.BIN", false},
        {"COM1.BIN", false},
        {"LPT9.X.BIN", false},
        {"AUX .BIN", false},
        {std::string_view("A\0B", 3), false},
        {"A\tB", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(is_safe_member_name(name), safe) << name;
}

// Each load uses a fresh catalogue. With no file present, loading succeeds and gives no aliases; a
// file under tools is read; a file in the working folder wins over it.
TEST(AliasFile, LoadsFromTheWorkingFolderFirstThenTools) {
    afs_test::WorkFolder work;
    AliasCatalogue none;
    EXPECT_EQ(load_alias_file(none), message_list{});
    EXPECT_TRUE(none.number_to_name.empty());

    std::filesystem::create_directory("tools");
    afs_test::write_file(std::filesystem::path("tools") / "tavroc_file_names.cfg", "a.000=FromTools\n");
    AliasCatalogue from_tools;
    EXPECT_EQ(load_alias_file(from_tools), message_list{});
    EXPECT_EQ(from_tools.number_to_name, (Map{{"A.000", "FROMTOOLS"}}));

    afs_test::write_file("tavroc_file_names.cfg", "a.000=FromHere\n");
    AliasCatalogue from_here;
    EXPECT_EQ(load_alias_file(from_here), message_list{});
    EXPECT_EQ(from_here.number_to_name, (Map{{"A.000", "FROMHERE"}}));
}

// A folder standing where the file should be cannot be read; loading still reports nothing and
// leaves the catalogue empty.
TEST(AliasFile, AFileThatCannotBeReadGivesNoAliases) {
    afs_test::WorkFolder work;
    std::filesystem::create_directory("tavroc_file_names.cfg");
    AliasCatalogue catalogue;
    EXPECT_EQ(load_alias_file(catalogue), message_list{});
    EXPECT_TRUE(catalogue.number_to_name.empty());
}

}  // namespace
}  // namespace afs
