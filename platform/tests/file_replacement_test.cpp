/*
 * Tests replacing a file through a hidden new file beside it. The new bytes reach the target only
 * by a rename on commit, so a failed write, a refusal or a dropped replacement leaves the old
 * contents and no stray files. It also covers keeping or setting aside the old file and renaming
 * it back, and handing over finished files to be made durable and renamed later. File identity,
 * place comparison, and the building and parsing of hidden names are tested as well. Each fixture
 * test starts with game.arc holding "old contents", and FilesInFolder counts the entries to show
 * nothing is left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/tests/file_size_limit.h"
#include "platform/tests/temporary_folder_fixture.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public platform::test_support::TemporaryFolderTest {
  protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        target_ = folder_ / "game.arc";
        std::ofstream(target_, std::ios::binary) << "old contents";
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner permissions are restored because ARefusedTargetIsNotReplaced leaves the target
        // read-only. The error_code overload keeps a call on a missing target from throwing.
        fs::permissions(target_, fs::perms::owner_all, ignored);
        TemporaryFolderTest::TearDown();
    }
    std::string Contents() const { return ReadWholeFile(target_); }

    fs::path target_;
};

TEST_F(FileReplacementTest, CommitReplacesTheTargetAndLeavesNothingBeside) {
    std::string error;
    ASSERT_TRUE(platform::replace_file(target_, "new", 3, error)) << error;
    EXPECT_EQ(Contents(), "new");
    // A single entry shows the new file was renamed onto the target rather than left beside it.
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplacementTest, AKeptOldFileIsPutBackOverItsReplacement) {
    std::string error;
    const fs::path kept = platform::keep_old_file(target_, error);
    ASSERT_FALSE(kept.empty()) << error;
    EXPECT_EQ(kept.parent_path(), target_.parent_path());
    // The kept copy sits in the same folder under a name that starts with a dot, so it is hidden
    // there.
    EXPECT_EQ(kept.filename().string().front(), '.');
    ASSERT_TRUE(platform::replace_file(target_, "new", 3, error)) << error;
    EXPECT_EQ(Contents(), "new");
    // Renaming the kept file over the replacement brings back the old bytes and removes the kept
    // name, leaving one file.
    ASSERT_TRUE(platform::rename_over(kept, target_, error)) << error;
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplacementTest, AnOldFileSetAsideFreesItsNameUntilItIsPutBack) {
    std::string error;
    const fs::path aside = platform::set_aside_old_file(target_, error);
    ASSERT_FALSE(aside.empty()) << error;
    // Unlike keep_old_file, this frees the target name until the old file is renamed back.
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_EQ(aside.parent_path(), target_.parent_path());
    EXPECT_EQ(aside.filename().string().front(), '.');
    EXPECT_TRUE(aside.filename().string().ends_with(".old"));
    ASSERT_TRUE(platform::rename_over(aside, target_, error)) << error;
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplacementTest, NothingToKeepAndWhatCannotBeKept) {
    fs::create_directory(folder_ / "folder");
    for (const auto keep : {platform::keep_old_file, platform::set_aside_old_file}) {
        std::string error;
        // Nothing to keep is no error: the call returns an empty path and leaves the error empty.
        EXPECT_TRUE(keep(folder_ / "missing", error).empty());
        EXPECT_EQ(error, "");
        // A folder cannot be kept. The path is empty and the error is not, and the folder stays,
        // so the count remains 2: the target and the folder.
        EXPECT_TRUE(keep(folder_ / "folder", error).empty());
        EXPECT_NE(error, "");
        EXPECT_TRUE(fs::is_directory(folder_ / "folder"));
        EXPECT_EQ(FilesInFolder(), 2u);
    }
}

TEST_F(FileReplacementTest, TwoNamesOfOneFileShareAnIdentity) {
    const fs::path other = folder_ / "other.arc";
    std::ofstream(other, std::ios::binary) << "old contents";
    const auto identity = platform::file_identity(target_);
    ASSERT_TRUE(identity.has_value());
    // A path that reaches game.arc through "." has the same identity, while a different file with
    // equal contents does not, and a missing file has none.
    EXPECT_EQ(platform::file_identity(folder_ / "." / "game.arc"), identity);
    EXPECT_NE(platform::file_identity(other), identity);
    EXPECT_FALSE(platform::file_identity(folder_ / "missing").has_value());
}

TEST_F(FileReplacementTest, APlaceIsANameInAFolderHoweverThePathReachesIt) {
    fs::create_directory(folder_ / "work");
    // The ".." is taken through a real folder and leads back to folder_, so this names the place
    // of target_. The same name in work does not.
    EXPECT_TRUE(platform::names_one_place(folder_ / "work" / ".." / "game.arc", target_));
    EXPECT_TRUE(platform::names_one_place(folder_ / "new.arc", folder_ / "." / "new.arc"));
    EXPECT_FALSE(platform::names_one_place(folder_ / "work" / "game.arc", target_));
#ifdef _WIN32
    EXPECT_TRUE(platform::names_one_place(folder_ / "GAME.ARC", target_));
#else
    // Letter case counts in POSIX names, so GAME.ARC is another place. The Windows branch expects
    // it to be the same place.
    EXPECT_FALSE(platform::names_one_place(folder_ / "GAME.ARC", target_));
    // A folder reached through a link is the same folder: a rename there lands on the target.
    fs::create_directory_symlink("..", folder_ / "work" / "up");
    // work/up links to "..", which is folder_, so work/up/game.arc names the target's own place.
    EXPECT_TRUE(platform::names_one_place(folder_ / "work" / "up" / "game.arc", target_));
    // A link or a second name at another name is replaced by a rename there, not written through.
    fs::create_symlink(target_, folder_ / "link.arc");
    fs::create_hard_link(target_, folder_ / "second.arc");
    // link.arc and second.arc are other entries, so a rename onto either replaces that entry and
    // leaves game.arc alone. second.arc still names the same file by names_one_file.
    EXPECT_FALSE(platform::names_one_place(folder_ / "link.arc", target_));
    EXPECT_FALSE(platform::names_one_place(folder_ / "second.arc", target_));
    EXPECT_TRUE(platform::names_one_file(folder_ / "second.arc", target_));
#endif
}

TEST_F(FileReplacementTest, CreatesAMissingTarget) {
    fs::remove(target_);
    std::string error;
    // Zero bytes still create the target, as an empty file.
    ASSERT_TRUE(platform::replace_file(target_, "", 0, error)) << error;
    EXPECT_TRUE(fs::exists(target_));
    EXPECT_EQ(fs::file_size(target_), 0u);
}

TEST_F(FileReplacementTest, AnUncommittedWriteLeavesTheTargetAsItWas) {
    {
        platform::FileReplacement file(target_);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half", 4));
    }
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(FileReplacementTest, PositionedWritesOverwriteWithoutMovingTheEnd) {
    platform::FileReplacement file(target_);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("....body", 8));
    // write_at overwrites bytes 0 to 3 in place, and the next write still continues at the end.
    // "....body" plus "head" at 0 plus "tail" gives "headbodytail".
    ASSERT_TRUE(file.write_at(0, "head", 4));
    ASSERT_TRUE(file.write("tail", 4));
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_EQ(Contents(), "headbodytail");
}

TEST_F(FileReplacementTest, AMissingFolderIsReported) {
    std::string error;
    // The new file cannot be created in a folder that does not exist, so the error text is filled.
    EXPECT_FALSE(platform::replace_file(folder_ / "missing" / "file.bin", "x", 1, error));
    EXPECT_FALSE(error.empty());
}

// A complete new file for target, handed over.
fs::path HandOver(const fs::path& target, const std::string& bytes) {
    platform::FileReplacement file(target);
    EXPECT_TRUE(file.open()) << file.error();
    EXPECT_TRUE(file.write(bytes.data(), bytes.size())) << file.error();
    // The handed-over path outlives the FileReplacement, as the later rename_over and
    // remove_new_file show, and it is empty on failure.
    fs::path handed = file.hand_over(true);
    EXPECT_FALSE(handed.empty()) << file.error();
    return handed;
}

TEST_F(FileReplacementTest, AHandedOverFileLeavesTheTargetUntilItIsRenamedOver) {
    const fs::path replacing = HandOver(target_, "new");
    const fs::path making = HandOver(folder_ / "made.bin", "made");
    // Handed-over files wait under hidden names, so neither the target nor made.bin changes before
    // rename_over.
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_FALSE(fs::exists(folder_ / "made.bin"));

    const std::vector<std::string> errors = platform::make_durable({replacing, making});
    // make_durable returns one error text per path in the same order, and each is empty when that
    // file was made durable.
    EXPECT_EQ(errors, std::vector<std::string>(2));
    std::string error;
    ASSERT_TRUE(platform::rename_over(replacing, target_, error)) << error;
    ASSERT_TRUE(platform::rename_over(making, folder_ / "made.bin", error)) << error;
    EXPECT_EQ(Contents(), "new");
    EXPECT_EQ(ReadWholeFile(folder_ / "made.bin"), "made");
    // Only game.arc and made.bin remain, and no hidden name is left.
    EXPECT_EQ(FilesInFolder(), 2u);

    const fs::path dropped = HandOver(target_, "dropped");
    // remove_new_file deletes the unused handed-over file, leaving the target and the count as
    // they were.
    platform::remove_new_file(dropped);
    EXPECT_EQ(Contents(), "new");
    EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(FileReplacementTest, AFolderIsNoTargetAndAGoneNewFileCannotBeMadeDurable) {
    fs::create_directories(folder_ / "folder" / "inside");
    platform::FileReplacement file(folder_ / "folder");
    // A folder is refused as a target before anything is written: target_writable fails with a
    // reason, open fails, and the folder's contents stay.
    EXPECT_FALSE(file.target_writable());
    EXPECT_FALSE(file.error().empty());
    EXPECT_FALSE(file.open());
    EXPECT_TRUE(fs::is_directory(folder_ / "folder" / "inside"));

    // A path with no file behind it gives exactly one error text, and that text is not empty.
    const std::vector<std::string> errors = platform::make_durable({folder_ / "gone.new"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].empty());
}

TEST(HiddenNewName, IsShortenedAtAWholeCharacterToStayWithinTheLimit) {
    struct Case {
        std::string name;
        std::size_t limit;
        std::string expected;
    };
    // A hidden new name is "." plus the name plus "." plus the tag plus ".new". With the tag
    // "12.3" that adds 10 bytes, so a limit of 255 keeps at most 245 bytes of the name: 246 a's
    // are cut to 245. A limit of 12 keeps "ab", giving ".ab.12.3.new" at 12 bytes.
    const Case cases[] = {
        {"game.arc", 255, ".game.arc.12.3.new"},
        {std::string(245, 'a'), 255, "." + std::string(245, 'a') + ".12.3.new"},
        {std::string(246, 'a'), 255, "." + std::string(245, 'a') + ".12.3.new"},
        {std::string(255, 'b'), 255, "." + std::string(245, 'b') + ".12.3.new"},
        {"abcd", 12, ".ab.12.3.new"},
    };
    for (const Case& c : cases) {
        const std::string name =
            platform::from_path(platform::hidden_new_name(platform::to_path(c.name), "12.3", c.limit));
        EXPECT_EQ(name, c.expected);
        EXPECT_LE(name.size(), c.limit);
    }
    // A character of several units is never cut in two.
    std::string wide;
    for (int i = 0; i < 120; ++i) wide += "\u00e9";
    // Each é takes two bytes in UTF-8. A kept part of even length that equals the start of wide
    // therefore shows that no character was split.
    const std::string name = platform::from_path(platform::hidden_new_name(platform::to_path(wide), "12.3"));
    EXPECT_EQ(name.substr(name.size() - 9), ".12.3.new");
    // The kept part drops the leading dot and the 9-byte ending ".12.3.new".
    const std::string kept = name.substr(1, name.size() - 10);
    EXPECT_EQ(kept, wide.substr(0, kept.size()));
    EXPECT_EQ(kept.size() % 2, 0u);
}

#ifndef _WIN32
TEST_F(FileReplacementTest, AFailedWriteLeavesTheTargetAndNamesTheCause) {
    const std::string big(64 * 1024, 'x');
    std::string error;
    bool done = false;
    {
        // Inside this scope the 4096-byte size limit stops the 64 KiB write, and the error must
        // carry the system's text for that cause.
        const platform::test_support::FileSizeLimit limit(4096);
        done = platform::replace_file(target_, big.data(), big.size(), error);
    }
    EXPECT_FALSE(done);
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_EQ(FilesInFolder(), 1u);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
}

TEST_F(FileReplacementTest, ARefusedTargetIsNotReplaced) {
    // Root is not held back by file permissions, so the refusal cannot be observed and the test is
    // skipped.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    // The folder stays writable, so a rename could replace this read-only target. Unchanged
    // contents show that the target was refused rather than renamed over.
    fs::permissions(target_, fs::perms::owner_read);
    std::string error;
    EXPECT_FALSE(platform::replace_file(target_, "new", 3, error));
    EXPECT_EQ(Contents(), "old contents");
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
}
#endif

TEST(HiddenName, TellsTheTargetProcessCounterAndKindOfAHiddenName) {
    struct Case {
        const char* name;
        bool parsed;
        const char* target;
        std::uint64_t process;
        std::uint64_t counter;
        bool old;
    };
    // A hidden name is a dot, the target, then process, counter and "new" or "old", each after a
    // dot. The target may hold dots or start with one, while process and counter must be decimal
    // digits that fit in 64 bits.
    const Case cases[] = {
        {".floor.tex.1234.7.new", true, "floor.tex", 1234, 7, false},
        {".floor.tex.1234.7.old", true, "floor.tex", 1234, 7, true},
        {"..hidden.5.0.new", true, ".hidden", 5, 0, false},
        {".a.b.c.18446744073709551615.1.new", true, "a.b.c", 18446744073709551615ULL, 1, false},
        {"floor.tex.1234.7.new", false, "", 0, 0, false},    // not hidden
        {".floor.tex.12a4.7.new", false, "", 0, 0, false},   // a process of letters
        {".floor.tex.1234..new", false, "", 0, 0, false},    // no counter
        {".1234.7.new", false, "", 0, 0, false},             // no target
        {".floor.tex.1234.7.tmp", false, "", 0, 0, false},   // another ending
        {".a.99999999999999999999.1.new", false, "", 0, 0, false},  // past 64 bits
        {".new", false, "", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<platform::HiddenName> hidden = platform::parse_hidden_name(c.name);
        ASSERT_EQ(hidden.has_value(), c.parsed);
        if (!hidden) continue;
        EXPECT_EQ(hidden->target, c.target);
        EXPECT_EQ(hidden->process, c.process);
        EXPECT_EQ(hidden->counter, c.counter);
        EXPECT_EQ(hidden->old, c.old);
    }
    // What hidden_new_name and hidden_old_name make reads back.
    const std::string made =
        platform::from_path(platform::hidden_old_name(platform::to_path("dir/x.241F5DEB"), "42.3"));
    const std::optional<platform::HiddenName> hidden = platform::parse_hidden_name(made);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->target, "x.241F5DEB");
    EXPECT_EQ(hidden->process, 42u);
    EXPECT_TRUE(hidden->old);
}

}  // namespace
