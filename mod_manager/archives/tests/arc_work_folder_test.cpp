/*
 * Tests the ARC work-folder helpers. list_arc_files and list_extracted_folders build menu items,
 * labelled from app.file_name_catalogue. stem_of and file_name_of split names. remove_file_or_end
 * and rename_or_end throw FeatureEnded when the file system refuses. Each test runs in the
 * fixture's fresh work folder. On Windows, two more tests check that renames and work-folder
 * claims carry the hidden attribute.
 */
#include "mod_manager/archives/arc_work_folder.h"

#include <algorithm>

#include "mod_manager/archives/work_folder_claim.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/tests/work_folder.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace mod_manager {
namespace {

class ArcWorkFolderTest : public test::WorkFolderTest {
  protected:
    // Only the labels, for comparing what a menu would show.
    static std::vector<std::string> labels(const std::vector<console_kit::menu_item>& items) {
        std::vector<std::string> result;
        for (const auto& item : items) result.push_back(item.label);
        return result;
    }
};

TEST_F(ArcWorkFolderTest, DescribedArchivesComeFirstAndAnyCaseOfExtensionCounts) {
    // The catalogue key is lower-case "x.arc", yet it describes "X.ARC", so the lookup ignores
    // case.
    app.file_name_catalogue = {{"x.arc", "Described"}, {"z.arc", "Also described"}};
    for (const char* name : {"a.arc", "X.ARC", "b.arc.bak", "notes.txt", "z.arc"})
        write_file(std::string("src/") + name, "");
    std::filesystem::create_directories("src/folder.arc");
    // Left out are "b.arc.bak", notes.txt and the folder named folder.arc: only files whose name
    // ends in ".arc", in any case, are listed.
    auto items = list_arc_files("src");
    std::vector<std::string> shown = labels(items);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.back(), "a.arc");
    // Described items come before a.arc, which has no description. Their order among themselves is
    // not checked, so only they are sorted.
    std::sort(shown.begin(), shown.end() - 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"X.ARC : Described", "z.arc : Also described", "a.arc"}));
    // The item's value is the full path, joined with the platform separator.
    EXPECT_EQ(items.back().value, "src" + sep + "a.arc");
}

TEST_F(ArcWorkFolderTest, MissingSourceFolderIsCreatedAndEmpty) {
    // Listing a folder that does not exist creates it, nested folders included, and returns
    // nothing.
    EXPECT_TRUE(list_arc_files("backup" + sep + "arc").empty());
    EXPECT_TRUE(std::filesystem::is_directory("backup/arc"));
}

TEST_F(ArcWorkFolderTest, ExtractedFoldersAreLabelledFromTheCatalogue) {
    app.file_name_catalogue = {{"stage01.arc", "Harbour"}};
    std::filesystem::create_directories("extract/Stage01");
    write_file("extract/Stage01.arc.txt", "");
    // The folder "Stage01" is described through the catalogue's "stage01.arc". Its ".arc.txt" file
    // is not listed as an entry.
    auto items = list_extracted_folders("extract" + sep);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "Stage01 : Harbour");
    std::filesystem::create_directories("extract/other");
    std::filesystem::create_directories("extract/other (kept from the rebuild)/bin");  // an earlier version's
    // The earlier version's kept folder is not listed. "other" is listed, though it has no text
    // file.
    EXPECT_EQ(list_extracted_folders("extract" + sep).size(), 2u);
    for (const auto& item : list_extracted_folders("extract" + sep)) {
        if (item.label.starts_with("other")) {
            // A folder missing from the catalogue gets the "[UNKNOWN FILE]" label.
            EXPECT_EQ(item.label, "other : [UNKNOWN FILE]");
        }
    }
}

TEST(ArcNames, StemIsTheNameUpToItsLastDot) {
    // Only the last dot splits the name. A name without a dot is its own stem.
    EXPECT_EQ(stem_of("a.b.arc"), "a.b");
    EXPECT_EQ(stem_of("plain"), "plain");
    EXPECT_EQ(file_name_of("game" + sep + "arc" + sep + "a.arc"), "a.arc");
}

class FileOperationsTest : public test::WorkFolderTest {};

TEST_F(FileOperationsTest, RefusedRemovalEndsTheFeatureNamingThePath) {
    std::filesystem::create_directories("full/folder");
    write_file("full/folder/file", "x");
    // remove_file_or_end refuses a folder that holds files, and leaves it whole.
    EXPECT_THROW(remove_file_or_end("full"), FeatureEnded);  // a folder with files is no file to remove
    EXPECT_TRUE(exists("full/folder/file"));
    // Renaming a path that does not exist also ends the feature.
    EXPECT_THROW(rename_or_end("nothing here", "elsewhere"), FeatureEnded);
}

#ifdef _WIN32
// Where a leading "." hides nothing, a rename gives or takes the hidden attribute with the name:
// a member folder set aside is hidden, and it shows again once it is back at its own name, as
// does an archive a stopped rebuild set aside (which the platform hid).
TEST_F(FileOperationsTest, WhatARenameTakesBackToTheUsersNameShows) {
    std::filesystem::create_directories("bin/FLOOR.dir");
    std::vector<std::string> problems;
    // A leading "." on the new name makes rename_noting set the hidden attribute.
    const std::string aside = "bin" + sep + ".FLOOR.dir.42.0.old";
    ASSERT_TRUE(rename_noting("bin" + sep + "FLOOR.dir", aside, problems));
    EXPECT_TRUE(platform::testing::carries_hidden_attribute(aside));
    ASSERT_TRUE(rename_noting(aside, "bin" + sep + "FLOOR.dir", problems));
    EXPECT_FALSE(platform::testing::carries_hidden_attribute("bin/FLOOR.dir"));

    write_file("extract/stage01.arc", "earlier");
    std::string error;
    // set_aside_old_file returns an empty path on failure and fills error.
    const std::filesystem::path earlier = platform::set_aside_old_file("extract/stage01.arc", error);
    ASSERT_FALSE(earlier.empty()) << error;
    ASSERT_TRUE(platform::testing::carries_hidden_attribute(earlier));
    ASSERT_TRUE(rename_noting(platform::from_path(earlier), "extract" + sep + "stage01.arc", problems));
    EXPECT_FALSE(platform::testing::carries_hidden_attribute("extract/stage01.arc"));
    // Every rename succeeded, so problems stays empty.
    EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST_F(FileOperationsTest, TheClaimOnAWorkFolderIsHidden) {
    std::filesystem::create_directories("extract/stage01");
    const WorkFolderClaim claim("stage01");
    ASSERT_TRUE(claim.held()) << claim.refusal();
    // The claim is a marker file in the extract folder: ".NAME.in-use.<process>.0.new".
    const std::string marker =
        "extract/.stage01.in-use." + std::to_string(platform::current_process_id()) + ".0.new";
    ASSERT_TRUE(exists(marker));
    EXPECT_TRUE(platform::testing::carries_hidden_attribute(marker));
}
#endif

}  // namespace
}  // namespace mod_manager
