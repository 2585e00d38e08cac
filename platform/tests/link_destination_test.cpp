/*
 * Checks link_destination: a name that is no link comes back unchanged, even when missing or a
 * folder, and elsewhere than on Windows a chain of links is followed to the file at its end. A
 * dangling link gives the path it points at, and a loop stops at a link instead of running on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "platform/tests/temporary_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

using LinkDestinationTest = platform::test_support::TemporaryFolderTest;

TEST_F(LinkDestinationTest, ANameThatIsNoLinkIsGivenBackAsItIs) {
    std::ofstream(folder_ / "file.arc") << "x";
    EXPECT_EQ(platform::link_destination(folder_ / "file.arc"), folder_ / "file.arc");
    EXPECT_EQ(platform::link_destination(folder_ / "missing.arc"), folder_ / "missing.arc");
    EXPECT_EQ(platform::link_destination(folder_), folder_);
}

#ifndef _WIN32
TEST_F(LinkDestinationTest, LinksAreFollowedToTheFileTheyLeadTo) {
    fs::create_directories(folder_ / "game" / "arc");
    std::ofstream(folder_ / "game" / "arc" / "a.arc") << "x";
    fs::create_directory(folder_ / "work");
    // Relative links are read from the folder that holds them, one leading to the next.
    fs::create_symlink("../game/arc/a.arc", folder_ / "work" / "relative.arc");
    // An absolute link to a relative link, so that two steps must be followed to reach the file.
    fs::create_symlink(folder_ / "work" / "relative.arc", folder_ / "absolute.arc");
    // The target is relative and missing, so it is read against folder_, which holds the link.
    fs::create_symlink("game/arc/new.arc", folder_ / "dangling.arc");

    const fs::path game_file = fs::canonical(folder_ / "game" / "arc" / "a.arc");
    EXPECT_EQ(fs::canonical(platform::link_destination(folder_ / "work" / "relative.arc")), game_file);
    EXPECT_EQ(fs::canonical(platform::link_destination(folder_ / "absolute.arc")), game_file);
    // The chain must be followed to its end, not stop at the relative link in work.
    EXPECT_FALSE(fs::is_symlink(platform::link_destination(folder_ / "absolute.arc")));
    // A link to no file yet leads to where that file would be.
    EXPECT_EQ(platform::link_destination(folder_ / "dangling.arc"), folder_ / "game/arc/new.arc");
}

// Two links naming each other never end at a file; the call must return, and it gives a path that
// is still a link.
TEST_F(LinkDestinationTest, ALoopOfLinksEndsAtALink) {
    fs::create_symlink("b", folder_ / "a");
    fs::create_symlink("a", folder_ / "b");
    const fs::path end = platform::link_destination(folder_ / "a");
    EXPECT_TRUE(fs::is_symlink(end));
}
#endif

}  // namespace
