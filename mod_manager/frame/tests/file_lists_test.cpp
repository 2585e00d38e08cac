/*
 * Tests for the file listing and copying helpers. The listing tests write small trees and compare
 * sorted labels or stored paths from find_files and find_files_flat. The copy tests run
 * copy_one_file, copy_file_list and copy_files_going_on against fresh, stale, blocked, linked or
 * size-limited targets. They check the bytes of each target, the entry count of its folder (so no
 * leftover side file), and the ERROR, SOURCE and TARGET lines written before ProgramExit is
 * thrown.
 */
#include "mod_manager/frame/file_lists.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "console_kit/tests/console_output.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/tests/work_folder.h"
#include "platform/platform.h"
#include "platform/tests/file_size_limit.h"

namespace mod_manager {
namespace {

class FileListsTest : public test::WorkFolderTest {};

// Labels are sorted so the checks do not depend on the order of the walk; duplicate labels are
// kept, so two files with the same name in different folders both show.
std::vector<std::string> sorted_labels(const std::vector<menu_item>& rows) {
    std::vector<std::string> labels;
    for (const menu_item& row : rows) labels.push_back(row.label);
    std::sort(labels.begin(), labels.end());
    return labels;
}

TEST_F(FileListsTest, PatternsMatchWholeNamesInAnyCase) {
    // The expected lists below show that x.arc.bak does not match ".*\.arc", because a pattern
    // must cover the whole name. W.ARC matches, because case is ignored. The two ".info" names
    // never appear, not even under ".*".
    for (const char* name : {"x.arc", "W.ARC", "x.arc.bak", "y.txt", "MARK.INFO", "note.info"}) {
        write_file(std::string("f/") + name, "");
    }
    EXPECT_EQ(sorted_labels(find_files("f" + sep, ".*\\.arc")), (std::vector<std::string>{"W.ARC", "x.arc"}));
    EXPECT_EQ(sorted_labels(find_files("f" + sep, ".*")),
              (std::vector<std::string>{"W.ARC", "x.arc", "x.arc.bak", "y.txt"}));
    EXPECT_EQ(sorted_labels(find_files("f" + sep, ".*\\.(arc|txt)")),
              (std::vector<std::string>{"W.ARC", "x.arc", "y.txt"}));
}

TEST_F(FileListsTest, WalkGoesDeepAndFlatListingDoesNot) {
    write_file("ogg_music/top.ogg", "");
    write_file("ogg_music/sub/song.ogg", "");
    write_file("ogg_music/other/song.ogg", "");
    // A folder whose name matches the pattern must not be listed as a file.
    std::filesystem::create_directories("ogg_music/folder.ogg");
    auto deep = find_files(ogg_music_folder, ".*\\.ogg");
    // Both song.ogg rows come from different subfolders; the label is only the file name, so the
    // walk's depth is seen in the count.
    EXPECT_EQ(sorted_labels(deep), (std::vector<std::string>{"song.ogg", "song.ogg", "top.ogg"}));
    const std::string nested = "ogg_music" + sep + "sub" + sep + "song.ogg";
    // The value holds the path from the searched folder down, joined with sep, for example
    // "ogg_music" + sep + "sub" + sep + "song.ogg".
    EXPECT_TRUE(std::any_of(deep.begin(), deep.end(), [&](const menu_item& r) { return r.value == nested; }));

    // The flat listing reads one level only, so only top.ogg qualifies.
    auto flat = find_files_flat(ogg_music_folder, ".*\\.ogg");
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].value, "ogg_music" + sep + "top.ogg");
}

TEST_F(FileListsTest, MissingFolderIsCreatedAndEmpty) {
    // The folder is given with a trailing separator and two missing levels; both levels must exist
    // afterwards.
    EXPECT_TRUE(find_files("new" + sep + "folder" + sep, ".*").empty());
    EXPECT_TRUE(std::filesystem::is_directory("new/folder"));
}

TEST_F(FileListsTest, CopyReplacesTheTarget) {
    write_file("a.bin", "new bytes");
    write_file("b.bin", "old");
    copy_one_file("a.bin", "b.bin", true);
    EXPECT_EQ(read_file("b.bin"), "new bytes");
}

TEST_F(FileListsTest, CopyReplacesTheTargetWithEveryByteOfALargeSource) {
    std::string big(3 * 1024 * 1024 + 17, '\0');  // more than one piece of the copy
    // Each byte takes i * 7 plus one more for every 4096-byte block, truncated to char; for
    // example i = 4096 gives 28673, stored as 1. A piece that is dropped or repeated therefore
    // changes the content.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
    write_file("t/source.bin", big);
    write_file("t/target.bin", "old contents");
    copy_one_file("t" + sep + "source.bin", "t" + sep + "target.bin", true);
    EXPECT_EQ(read_file("t/target.bin"), big);
    // Exactly source and target remain, so the copy left no side file in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("t"), {}), 2);
}

TEST_F(FileListsTest, CopyFromAMissingSourceLeavesTheTarget) {
    write_file("t/target.bin", "old contents");
    console_kit::test::start_capture();
    EXPECT_THROW(copy_one_file("missing.bin", "t" + sep + "target.bin", true), ProgramExit);
    const std::string output = console_kit::test::captured();
    EXPECT_NE(output.find("\n ERROR: "), std::string::npos) << output;
    // An ERROR line that ends right after "ERROR: " would carry no cause.
    EXPECT_EQ(output.find("\n ERROR: \n"), std::string::npos) << output;  // with its cause
    EXPECT_EQ(read_file("t/target.bin"), "old contents");
    // The folder still holds only the target, so a failed copy leaves no partial file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("t"), {}), 1);
}

// What a copy stopped part-way leaves goes with the next copy to that target; nothing else does.
TEST_F(FileListsTest, ACopyRemovesOnlyTheHiddenNewFilesOfItsOwnTarget) {
    write_file("a.bin", "new bytes");
    // Names of the form "." + target name + "." + number + "." + number + ".new" are removed by
    // the next copy to b.bin.
    const std::vector<std::string> left = {"t/.b.bin.4999999.0.new", "t/.b.bin.4999998.22.new"};
    // Each of these breaks that form in one way: one number field, a non-digit field, an empty
    // field, an extra suffix, no leading dot, another target's name, or a doubled dot. So each
    // must survive.
    const std::vector<std::string> others = {"t/.b.bin.4242.new",    "t/.b.bin.x.1.new", "t/.b.bin..1.new",
                                             "t/.b.bin.1.2.new.txt", "t/b.bin.1.2.new",  "t/.c.bin.1.2.new",
                                             "t/..b.bin.1.2.new"};
    for (const std::string& name : left) write_file(name, "left");
    for (const std::string& name : others) write_file(name, "other");
    std::filesystem::create_directories("t/.b.bin.7.7.new/inside");  // a folder of that name is not a copy's
    copy_one_file("a.bin", "t" + sep + "b.bin", true);
    EXPECT_EQ(read_file("t/b.bin"), "new bytes");
    for (const std::string& name : left) EXPECT_FALSE(exists(name)) << name;
    for (const std::string& name : others) EXPECT_EQ(read_file(name), "other") << name;
    EXPECT_TRUE(std::filesystem::is_directory("t/.b.bin.7.7.new/inside"));
}

TEST_F(FileListsTest, RefusedCopyEndsTheProgramWithTheSystemMessageAndPaths) {
    write_file("a.bin", "x");
    write_file("blocker", "a file, not a folder");
    // The target's folder would have to be created where a regular file already stands, so the
    // copy is refused.
    const std::string target = "blocker" + sep + "b.bin";
    console_kit::test::start_capture();
    EXPECT_THROW(copy_one_file("a.bin", target, true), ProgramExit);
    const std::string output = console_kit::test::captured();
    EXPECT_NE(output.find("\n ERROR: "), std::string::npos);
    EXPECT_NE(output.find("\n SOURCE: a.bin\n TARGET: " + target + "\n"), std::string::npos);
    // After the cause and paths, a bare "ERROR" line is followed by a rule of asterisks.
    EXPECT_NE(output.find("\n ERROR\n***"), std::string::npos);
}

#ifndef _WIN32
TEST_F(FileListsTest, AFailedCopyLeavesTheTargetAsItWasAndNamesTheCause) {
    write_file("game/arc/a.arc", std::string(64 * 1024, 'n'));
    write_file("backup/arc/a.arc", "the good backup");
    std::string output;
    {
        // The limit lasts only for this block, so writing the 64 KiB source fails with the
        // system's "File too large". The later reads run without it.
        const platform::test_support::FileSizeLimit limit(4096);
        console_kit::test::start_capture();
        EXPECT_THROW(copy_one_file("game/arc/a.arc", "backup/arc/a.arc", true), ProgramExit);
        output = console_kit::test::captured();
    }
    EXPECT_EQ(read_file("backup/arc/a.arc"), "the good backup");
    // One entry left means the half-written copy was not left beside the backup.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("backup/arc"), {}), 1);
    EXPECT_NE(output.find(" ERROR: File too large\n SOURCE: game/arc/a.arc\n TARGET: backup/arc/a.arc\n"),
              std::string::npos)
        << output;
}

// The copies of a list wait for the disk together: a failure puts the complete ones in place,
// leaves the failed one's target as it was and no new file beside any target.
TEST_F(FileListsTest, AFailedCopyInAListPutsTheCompleteOnesInPlaceFirst) {
    write_file("game/arc/a.arc", "new a");
    write_file("game/arc/b.arc", std::string(64 * 1024, 'n'));
    for (const char* name : {"a.arc", "b.arc"}) write_file(std::string("backup/arc/") + name, "old");
    const std::string root = "game" + sep + "arc";
    // Each row is {value, label}: the value is the path of the source file and the label its name.
    const std::vector<menu_item> rows = {{root + sep + "a.arc", "a.arc"}, {root + sep + "b.arc", "b.arc"}};
    std::string output;
    {
        const platform::test_support::FileSizeLimit limit(4096);
        console_kit::test::start_capture();
        // Each target is the target folder plus the source's path below root, here
        // backup/arc/a.arc and backup/arc/b.arc.
        EXPECT_THROW(copy_file_list(rows, "backup" + sep + "arc", root, true), ProgramExit);
        output = console_kit::test::captured();
    }
    EXPECT_EQ(read_file("backup/arc/a.arc"), "new a");
    EXPECT_EQ(read_file("backup/arc/b.arc"), "old");
    // Both old targets remain and nothing else, so no new file from either copy stayed beside
    // them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("backup/arc"), {}), 2);
    EXPECT_NE(output.find(" ERROR: File too large\n SOURCE: game/arc/b.arc\n TARGET: backup/arc/b.arc\n"),
              std::string::npos)
        << output;
}

TEST_F(FileListsTest, CopyFollowsALinkedSourceAndReplacesALinkedTarget) {
    write_file("real.bin", "linked bytes");
    write_file("target.bin", "old contents");
    // link.bin is a symbolic link naming real.bin, used first as source and later as target.
    std::filesystem::create_symlink("real.bin", "link.bin");
    copy_one_file("link.bin", "target.bin", true);
    EXPECT_EQ(read_file("target.bin"), "linked bytes");
    // A target that is a link becomes a file of its own; what it pointed at is not written.
    write_file("target.bin", "new bytes");
    copy_one_file("target.bin", "link.bin", true);
    EXPECT_FALSE(std::filesystem::is_symlink("link.bin"));
    EXPECT_EQ(read_file("link.bin"), "new bytes");
    EXPECT_EQ(read_file("real.bin"), "linked bytes");
}

TEST_F(FileListsTest, ALinkedFileIsCopiedIntoItsPlaceInsideTheTarget) {
    write_file("elsewhere/real song.sngw", "linked song");
    write_file("game/sound/bgm/plain.sngw", "plain song");
    // The link lies three folders deep, so "../../../" leads from game/sound/bgm back up to the
    // top, where elsewhere/ lies.
    std::filesystem::create_symlink("../../../elsewhere/real song.sngw", "game/sound/bgm/linked.sngw");
    const std::string root = "game" + sep + "sound";
    copy_file_list(find_files(root, ".*\\.sngw"), "backup" + sep + "sound", root, true);
    EXPECT_EQ(read_file("backup/sound/bgm/linked.sngw"), "linked song");
    EXPECT_FALSE(std::filesystem::is_symlink("backup/sound/bgm/linked.sngw"));
    EXPECT_EQ(read_file("backup/sound/bgm/plain.sngw"), "plain song");
    // Nothing was written outside the backup folder.
    std::vector<std::string> outside;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
        // lexically_normal drops the leading "./" the walk of "." produces, so "./backup/x"
        // compares as "backup/x".
        const std::string path = entry.path().lexically_normal().generic_string();
        if (entry.is_regular_file() && !entry.is_symlink() && !path.starts_with("backup/"))
            outside.push_back(path);
    }
    std::sort(outside.begin(), outside.end());
    // Only the two real files lie outside backup/; the link itself is skipped as a symlink, and no
    // copy went through it to elsewhere/.
    EXPECT_EQ(outside, (std::vector<std::string>{"elsewhere/real song.sngw", "game/sound/bgm/plain.sngw"}));
    EXPECT_EQ(read_file("elsewhere/real song.sngw"), "linked song");
}
#endif

// A copy that fails does not keep the others from being made; each failure names its copy.
TEST_F(FileListsTest, CopiesThatGoOnMakeEveryCopyTheyCanAndNameTheOthers) {
    for (const char* name : {"a.arc", "b.arc", "c.arc"}) write_file(std::string("backup/") + name, name);
    for (const char* name : {"a.arc", "c.arc"}) write_file(std::string("game/") + name, "old");
    write_file("blocker", "a file where a folder should be");
    const std::string backup = "backup" + sep;
    const std::string game = "game" + sep;
    // The second copy is blocked by a file where its folder should be, and the third has no
    // source. The fourth needs the folder deeper/ created.
    const std::vector<FileCopy> copies = {{backup + "a.arc", game + "a.arc"},
                                          {backup + "b.arc", "blocker" + sep + "b.arc"},
                                          {backup + "missing.arc", game + "missing.arc"},
                                          {backup + "c.arc", game + "deeper" + sep + "c.arc"}};
    // The failures come back in the order of the copies that failed; the copies that succeed are
    // made all the same.
    const std::vector<CopyGroup::Failure> failures = copy_files_going_on(copies);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].source, backup + "b.arc");
    EXPECT_EQ(failures[0].target, "blocker" + sep + "b.arc");
    EXPECT_EQ(failures[1].source, backup + "missing.arc");
    for (const CopyGroup::Failure& failure : failures) EXPECT_FALSE(failure.cause.empty());
    // lines() gives the cause, source and target as three lines, without the leading space the
    // console output adds.
    EXPECT_EQ(failures[1].lines(),
              (std::vector<std::string>{"ERROR: " + failures[1].cause, "SOURCE: " + backup + "missing.arc",
                                        "TARGET: " + game + "missing.arc"}));
    EXPECT_EQ(read_file("game/a.arc"), "a.arc");
    EXPECT_EQ(read_file("game/c.arc"), "old");
    EXPECT_EQ(read_file("game/deeper/c.arc"), "c.arc");
    EXPECT_EQ(read_file("blocker"), "a file where a folder should be");
    // game/ holds a.arc, c.arc and the new deeper/ folder; no file for the missing source was
    // made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("game"), {}), 3);
}

#ifdef _WIN32
// Where the system says no more than "Access denied", the line says what is in the way.
TEST_F(FileListsTest, ACopyOverATargetInUseOrReadOnlyNamesThatCause) {
    write_file("a.arc", "new");
    write_file("game/b.arc", "old");
    const std::string target = "game" + sep + "b.arc";
    const auto refused_copy = [&] {
        console_kit::test::start_capture();
        EXPECT_THROW(copy_one_file("a.arc", target, true), ProgramExit);
        return console_kit::test::captured();
    };
    std::string in_use;
    {
        // The open reader is released at the end of the block, before the read-only case runs.
        platform::FileReader held;  // held open as the game holds its archive
        ASSERT_TRUE(held.open(platform::to_path(target))) << held.error();
        in_use = refused_copy();
    }
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    const std::string read_only = refused_copy();
    // Gives the owner write permission again once the read-only case has been captured, so the
    // target is no longer read-only.
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
    EXPECT_NE(
        in_use.find("\n ERROR: The target is in use by another program, such as the game: close it and try "
                    "again\n SOURCE: a.arc\n TARGET: " +
                    target + "\n"),
        std::string::npos)
        << in_use;
    EXPECT_NE(
        read_only.find("\n ERROR: The target is read-only: clear its read-only attribute and try again\n "
                       "SOURCE: a.arc\n TARGET: " +
                       target + "\n"),
        std::string::npos)
        << read_only;
    EXPECT_EQ(read_file("game/b.arc"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("game"), {}), 1);
}
#endif

TEST_F(FileListsTest, CopyListKeepsPathsBelowTheSourceRoot) {
    write_file("backup/arc/a.arc", "A");
    write_file("backup/arc/deep/b.arc", "B");
    const std::string root = "backup" + sep + "arc";
    // The deep/ level below root must be rebuilt below the target folder.
    copy_file_list(find_files(root, ".*"), "game" + sep + "arc", root, true);
    EXPECT_EQ(read_file("game/arc/a.arc"), "A");
    EXPECT_EQ(read_file("game/arc/deep/b.arc"), "B");
}

TEST(ToLower, ChangesOnlyAsciiCapitals) {
    // Only A to Z change; a byte above 0x7F such as \xC4 stays as it is.
    EXPECT_EQ(to_lower("AbC-\xC4Z"), "abc-\xC4z");
}

}  // namespace
}  // namespace mod_manager
