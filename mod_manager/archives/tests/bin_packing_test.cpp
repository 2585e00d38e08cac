/*
 * Tests what rebuilds do in a bin folder "b" that holds one member folder, st01.19DDF06A, through
 * tidy_bin_folder, pack_member_folders, finish_member_folders and put_back_member_folders. One
 * test lays out by hand what an interrupted rebuild can leave behind: temp.bin, a folder under a
 * hidden ".old" name or under ".removing", or a hidden ".new" file. It checks that tidying loses
 * no member's bytes. Other tests unpack with the real AFS/IBIS tool and then make a removal or
 * rename fail. The POSIX-only tests refuse removals through permissions or the immutable flag.
 * They spawn a real tool process so that a process number of a running program of the project can
 * be used.
 */
#include "mod_manager/archives/bin_packing.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "afs_tool/archive_reader.h"
#include "afs_tool/ibis_format.h"
#include "console_kit/tests/console_output.h"
#include "mod_manager/tests/work_folder.h"
#include "platform/platform.h"

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The test's environment, passed on to posix_spawn.
extern char** environ;
#endif

namespace mod_manager {
namespace {

namespace fs = std::filesystem;

const std::string bin = "b";
const std::string member = "b/st01.19DDF06A";
// A folder under this name is handled in two states: with a bin file still at temp.bin, and with
// the bin file already at the member's name.
const std::string moved = "b/st01.19DDF06A.removing";
const std::string aside = "b/.st01.19DDF06A.4999999.0.old";  // set aside by a run that has ended
// The third member differs from the one unpacked in RefusedPackingTest, so a packed bin holding it
// shows the edit was packed.
const std::vector<std::string> members = {"first member", "second member", "edited third member"};

std::string bin_of(const std::vector<std::string>& files) {
    // Bytes of a plain IBIS bin file whose members are the given strings, in order.
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const std::string& f : files) bytes.emplace_back(f.begin(), f.end());
    const auto archive = afs::build_archive(afs::ArchiveKind::plain_ibis, bytes);
    return std::string(archive.begin(), archive.end());
}

class BinPackingTest : public test::WorkFolderTest {
  protected:
    // Names are F000.BIN, F001.BIN and so on. The single digit holds for the three members at
    // most.
    void write_members(const std::string& folder, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            write_file(folder + "/F00" + std::to_string(i) + ".BIN", members[i]);
    }

    // Every member file's bytes, as a file below the bin folder or inside a whole bin file in it.
    std::set<std::string> everything_kept() {
        // Both each file's bytes and, if it reads as an archive without errors, each member inside
        // it. A member therefore counts as kept whether it is a loose file or inside a bin file.
        std::set<std::string> kept;
        for (const auto& entry : fs::recursive_directory_iterator(bin)) {
            if (!entry.is_regular_file()) continue;
            const std::string bytes = read_file(entry.path().string());
            kept.insert(bytes);
            const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
            const afs::ArchiveContents contents = afs::read_archive(data, "CHECK", "test");
            if (!contents.errors.empty()) continue;
            for (const auto& location : contents.members) {
                const auto piece = afs::member_bytes(contents.data, location);
                kept.insert(std::string(piece.begin(), piece.end()));
            }
        }
        return kept;
    }

    void expect_every_member_kept(const std::string& when) {
        const std::set<std::string> kept = everything_kept();
        // Each member string must appear somewhere below the bin folder.
        for (const std::string& m : members) EXPECT_TRUE(kept.count(m)) << m << " lost " << when;
    }
};

// What an interrupted rebuild can leave, and what the next rebuild makes of it: the member
// folder as it was until the archive was built, the bin file after.
TEST_F(BinPackingTest, InterruptedRunsAreTidiedWithoutLosingAMemberFile) {
    struct Case {
        const char* interrupted;
        std::function<void()> leave;
        bool member_is_folder;
        const char* kept_bin;      // "" when no bin file is kept aside
        const char* players_file;  // "" when the case leaves no file of the player's; else where it ends
        bool players_file_kept;    // moved to the kept folder
    };
    // The case with two members aside but a bin of three: the bin was not built from that folder.
    // The folder goes back and the bin is kept as temp.kept1.bin, with one problem naming it. The
    // case of a lone member beside a full temp.bin ends the same way. When the folder under
    // ".removing" is dropped, the bin file stays at the member's name. A player's file there moves
    // to the kept folder and is reported in kept.
    const Case cases[] = {
        {"while the tool wrote temp.bin",
         [this] {
             write_members(member, 3);
             write_file("b/temp.bin", bin_of(members).substr(0, 20));
         },
         true, "", "", false},
        {"after the tool wrote temp.bin",
         [this] {
             write_members(member, 3);
             write_file("b/temp.bin", bin_of(members));
         },
         true, "", "", false},
        {"after the folder was set aside",
         [this] {
             write_members(aside, 3);
             write_file(aside + "/notes.txt", "the player's");
             write_file("b/temp.bin", bin_of(members));
         },
         true, "", "b/st01.19DDF06A/notes.txt", false},
        {"after the bin file took the folder's name, while the archive was built",
         [this] {
             write_members(aside, 3);
             write_file(aside + "/notes.txt", "the player's");
             write_file(member, bin_of(members));
         },
         true, "", "b/st01.19DDF06A/notes.txt", false},
        {"with a bin file at the folder's name that holds more than the folder set aside",
         [this] {
             write_members(aside, 2);
             write_file(member, bin_of(members));
         },
         true, "b/temp.kept1.bin", "", false},
        {"set aside by an earlier version, after the folder was moved",
         [this] {
             write_members(moved, 3);
             write_file("b/temp.bin", bin_of(members));
         },
         true, "", "", false},
        {"while the folder done with was removed",
         [this] {
             write_file(member, bin_of(members));
             write_members(moved, 1);
         },
         false, "", "", false},
        {"while the folder done with was emptied, with a file of the player's in it",
         [this] {
             write_file(member, bin_of(members));
             write_members(moved, 2);
             write_file(moved + "/notes.txt", "the player's");
         },
         false, "", "kept/st01.19DDF06A/notes.txt", true},
        {"while the tool wrote temp.bin through its hidden new file",
         [this] {
             write_members(member, 3);
             write_file("b/.temp.bin.4999999.0.new", bin_of(members).substr(0, 20));
         },
         true, "", "", false},
        {"after a folder was half removed with temp.bin its only copy",
         [this] {
             write_members(member, 1);
             write_file("b/temp.bin", bin_of(members));
         },
         true, "b/temp.kept1.bin", "", false},
    };
    for (const Case& c : cases) {
        fs::remove_all(bin);
        // Each case starts from an empty bin folder.
        fs::create_directories(bin);
        c.leave();
        // The layout itself must hold every member, so a loss found after tidying is tidying's.
        expect_every_member_kept(std::string("before tidying, ") + c.interrupted);
        const BinPacking tidied = tidy_bin_folder(bin, "kept");
        const std::vector<std::string>& kept = tidied.kept;
        const std::vector<std::string>& problems = tidied.problems;
        // Non-empty C string: the case left a file of the player's.
        if (*c.players_file) {
            EXPECT_EQ(read_file(c.players_file), "the player's") << c.interrupted;
        }
        if (c.players_file_kept) {
            ASSERT_EQ(kept.size(), 1u) << c.interrupted;
            EXPECT_EQ(fs::path(kept[0]), fs::path(c.players_file)) << c.interrupted;
        } else {
            EXPECT_EQ(kept, std::vector<std::string>{}) << c.interrupted;
        }
        // Every case: no temp files, set-aside names or ".removing" folder remain, and nothing
        // stays aside.
        EXPECT_FALSE(exists("b/.temp.bin.4999999.0.new")) << c.interrupted;
        expect_every_member_kept(std::string("after tidying, ") + c.interrupted);
        EXPECT_EQ(fs::is_directory(member), c.member_is_folder) << c.interrupted;
        EXPECT_FALSE(exists("b/temp.bin")) << c.interrupted;
        EXPECT_FALSE(exists(moved)) << c.interrupted;
        EXPECT_FALSE(exists(aside)) << c.interrupted;
        EXPECT_TRUE(tidied.still_aside.empty()) << c.interrupted;
        if (*c.kept_bin) {
            // A kept bin file holds all three members and is the one problem reported.
            EXPECT_EQ(read_file(c.kept_bin), bin_of(members)) << c.interrupted;
            ASSERT_EQ(problems.size(), 1u) << c.interrupted;
            EXPECT_NE(problems[0].find("temp.kept1.bin"), std::string::npos);
        } else {
            EXPECT_EQ(problems, std::vector<std::string>{}) << c.interrupted;
        }
    }
}

#ifndef _WIN32
// Makes the removal of a file fail: immutable for root, a folder without write access for others.
class RefusedRemoval {
  public:
    // folder_ is the file's folder, whose permissions decide removal for users other than root.
    explicit RefusedRemoval(const std::string& file) : file_(file), folder_(fs::path(file).parent_path()) {}
    // For others, the folder is left readable and searchable but not writable, so its entries can
    // be neither removed nor renamed. Root is not bound by permissions, so the file is made
    // immutable instead. That returns false where the file system cannot do it.
    bool apply() {
        if (::geteuid() != 0) {
            fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
            return true;
        }
        return set_immutable(file_, true);
    }
    // The file may have moved with its folder.
    void lift(const std::string& file_now) {
        if (::geteuid() != 0) {
            fs::permissions(fs::path(file_now).parent_path(), fs::perms::owner_all);
        } else {
            set_immutable(file_now, false);
        }
    }

  private:
    // Reads the inode flags, sets or clears the immutable bit, and writes them back. Returns false
    // if the open or either ioctl fails.
    static bool set_immutable(const std::string& file, bool on) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::string file_;
    fs::path folder_;
};

// With the real AFS/IBIS tool, member folders made by unpacking a bin file and then edited.
class RefusedPackingTest : public BinPackingTest {
  protected:
    // The tool is copied to archive_tool_exe, then unpacks st01.BIN into the member folder. Its
    // third file is then edited, so the folder no longer matches the bin file.
    void SetUp() override {
        BinPackingTest::SetUp();
        fs::create_directories("tools");
        fs::copy_file(TAVROC_AFS_TOOL, archive_tool_exe);
        fs::create_directories(bin);
        write_file("st01.BIN", bin_of({"first member", "second member", "third member"}));
        platform::ChildOptions quiet;
        quiet.out = platform::Output::discard;
        platform::run_child({archive_tool_exe, "st01.BIN", member, "-Q"}, quiet);
        const std::vector<fs::path> files = member_files();
        ASSERT_EQ(files.size(), 3u);
        write_file(files[2].string(), "edited third member");
    }

    // Sorted by path, so index 2 is the third member whatever order the folder lists them in.
    static std::vector<fs::path> member_files() {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(member)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    BinPacking pack() {
        // The tool's and packing's console output is captured, not shown.
        console_kit::test::start_capture();
        BinPacking result = tidy_bin_folder(bin, "kept");
        pack_member_folders(bin, result);
        console_kit::test::captured();
        return result;
    }

    // Packed, and the archive built.
    BinPacking pack_and_finish() {
        BinPacking result = pack();
        // Done once the archive is built: the folders packed are marked done with.
        finish_member_folders(result, "kept");
        return result;
    }

    // Every file below the bin folder, hidden ones included, by path.
    std::map<std::string, std::string> bin_tree() {
        // Keyed by generic path, so trees compare across separators.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(bin)) {
            if (entry.is_regular_file())
                files[entry.path().generic_string()] = read_file(entry.path().string());
        }
        return files;
    }
};

TEST_F(RefusedPackingTest, ARefusedRemovalLeavesTheEditsPackedAndTheRestForTheNextRun) {
    // The first member file cannot be removed.
    const std::string stuck = member_files()[0].string();
    RefusedRemoval refusal(stuck);
    if (!refusal.apply()) GTEST_SKIP() << "this file system cannot make a file immutable";
    const BinPacking result = pack_and_finish();
    // Packing moved the folder to ".removing", so the refusal is lifted there.
    refusal.lift(moved + "/" + fs::path(stuck).filename().string());

    EXPECT_TRUE(result.not_packed.empty());
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("Unable to remove " + bin + sep + "st01.19DDF06A.removing"),
              std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(member));
    // The member's name now holds a bin file with the edited third member.
    EXPECT_EQ(read_file(member), bin_of(members));
    expect_every_member_kept("after the refused removal");

    // The next run removes what is left of the moved folder, the bin file staying.
    EXPECT_EQ(tidy_bin_folder(bin, "kept").problems, std::vector<std::string>{});
    EXPECT_FALSE(exists(moved));
    EXPECT_EQ(read_file(member), bin_of(members));
}

TEST_F(RefusedPackingTest, AFailedArchivePutsTheMemberFolderBackAsItWas) {
    write_file(member + "/notes.txt", "the player's");
    // The whole tree, the player's notes included, to compare after putting back.
    const std::map<std::string, std::string> before = bin_tree();
    BinPacking result = pack();
    // After packing, the member's name holds the bin file and the folder waits at its aside path.
    ASSERT_EQ(result.packed.size(), 1u);
    EXPECT_EQ(result.packed[0].member_folder, bin + sep + "st01.19DDF06A");
    EXPECT_TRUE(fs::is_regular_file(member));
    EXPECT_TRUE(fs::is_directory(result.packed[0].aside));

    EXPECT_TRUE(put_back_member_folders(result));
    EXPECT_EQ(result.problems, std::vector<std::string>{});
    EXPECT_EQ(bin_tree(), before);
    // Putting back needs no kept folder.
    EXPECT_FALSE(exists("kept"));
}

TEST_F(RefusedPackingTest, AFolderThatCannotBeMarkedDoneWithGoesBackWithTheNextRun) {
    // A file at the ".removing" name blocks the rename of the folder set aside.
    write_file(moved + "/in the way", "x");  // the folder set aside cannot take that name
    const BinPacking result = pack_and_finish();
    EXPECT_TRUE(result.not_packed.empty());
    EXPECT_FALSE(result.problems.empty());
    EXPECT_TRUE(fs::is_regular_file(member));
    expect_every_member_kept("after the refused rename");

    // Once the way is clear, the next tidy puts the folder back with its edit. Nothing else is
    // left in the bin folder.
    fs::remove_all(moved);
    EXPECT_EQ(tidy_bin_folder(bin, "kept").problems, std::vector<std::string>{});
    EXPECT_TRUE(fs::is_directory(member));
    EXPECT_EQ(read_file(member_files()[2].string()), "edited third member");
    EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator()), 1);
}

// The real tavrocArchiveTool, running while the test needs it: started without arguments it
// shows its banner and waits for a key, up to 15 seconds, and its input stays open until the end.
class RunningArchiveTool {
  public:
    RunningArchiveTool() {
        int input[2];
        // The write end is not inherited by the tool, so closing it here ends the tool's input.
        if (::pipe2(input, O_CLOEXEC) != 0) return;
        input_ = input[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(TAVROC_AFS_TOOL), nullptr};
        // Returns once the tool's program runs in the new process.
        if (::posix_spawn(&id_, TAVROC_AFS_TOOL, &actions, nullptr, argv, environ) != 0) id_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
    }
    ~RunningArchiveTool() {
        if (input_ >= 0) ::close(input_);  // its input ends, and so does its wait
        // Reaps the tool once its input has closed.
        if (id_ > 0) ::waitpid(id_, nullptr, 0);
    }
    // It owns a descriptor and a process, so it is not copied.
    RunningArchiveTool(const RunningArchiveTool&) = delete;
    RunningArchiveTool& operator=(const RunningArchiveTool&) = delete;

    pid_t id() const { return id_; }

  private:
    int input_ = -1;
    pid_t id_ = 0;
};

// What a rebuild of another manager that still runs has set aside is that manager's; so is what
// a tool that one started works on.
TEST_F(BinPackingTest, AFolderSetAsideByARunningProgramOfTheProjectIsLeftAlone) {
    const RunningArchiveTool tool;
    ASSERT_GT(tool.id(), 0);
    // The tool runs under this number, so the folder set aside under it is left alone. The bin
    // file stays at the member's name.
    const std::string running = "b/.st01.19DDF06A." + std::to_string(tool.id()) + ".0.old";
    write_members(running, 3);
    write_file(member, bin_of(members));
    const BinPacking tidied = tidy_bin_folder(bin, "kept");
    EXPECT_EQ(tidied.problems, std::vector<std::string>{});
    EXPECT_TRUE(tidied.still_aside.empty());
    EXPECT_EQ(read_file(member), bin_of(members));
    EXPECT_EQ(read_file(running + "/F002.BIN"), members[2]);
}

// The number of a stopped rebuild may since have been given to a process of another program,
// here the one that started this test: its folder goes back all the same.
TEST_F(BinPackingTest, AFolderSetAsideUnderTheNumberOfAnotherProgramGoesBack) {
    // The parent process runs, but it is not a program of the project. Its number does not hold
    // the folder back: the folder goes back and replaces the bin file.
    const std::string other = "b/.st01.19DDF06A." + std::to_string(::getppid()) + ".0.old";
    write_members(other, 3);
    write_file(member, bin_of(members));
    const BinPacking tidied = tidy_bin_folder(bin, "kept");
    EXPECT_EQ(tidied.problems, std::vector<std::string>{});
    EXPECT_TRUE(tidied.still_aside.empty());
    EXPECT_FALSE(exists(other));
    ASSERT_TRUE(fs::is_directory(member));
    EXPECT_EQ(read_file(member + "/F002.BIN"), members[2]);
}
#endif

}  // namespace
}  // namespace mod_manager
