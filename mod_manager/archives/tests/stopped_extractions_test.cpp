/*
 * Checks finish_stopped_unpacking, which deals with the <stem>.BIN file that a stopped extraction
 * leaves in a bin folder. When a member folder holds every member of it, or an entry of the
 * archive holds it, the file is removed and the member folders are left as they are. Otherwise it
 * is moved into the kept folder under a free name. The result gives one line for the user in done,
 * plus any problems.
 */
#include "mod_manager/archives/stopped_extractions.h"

#include <filesystem>
#include <map>

#include "afs_tool/ibis_format.h"
#include "mod_manager/tests/work_folder.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

std::string bin_of(const std::vector<std::string>& members) {
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const std::string& member : members) bytes.emplace_back(member.begin(), member.end());
    const auto bin = afs::build_archive(afs::ArchiveKind::plain_ibis, bytes);
    return std::string(bin.begin(), bin.end());
}

// An archive of two bin entries, packed by the real ARC tool, and the bin folder of its work
// folder as an extraction stopped while it unpacked leaves it: <stem>.BIN beside member folders.
class StoppedExtractionTest : public test::WorkFolderTest {
  protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        // Both entries share the stem st01, so either one's stale copy is named st01.BIN.
        write_file("st01/bin/st01.19DDF06A", bin_of(first));
        write_file("st01/bin/st01.x.19DDF06A", bin_of(second));
        // The order file lists both entries with backslashes and CRLF for the ARC tool.
        write_file("st01.arc.txt", "bin\\st01.19DDF06A\r\nbin\\st01.x.19DDF06A\r\n");
        platform::ChildOptions quiet;
        quiet.out = platform::Output::discard;
        quiet.err = platform::Output::discard;
        platform::run_child({TAVROC_ARC_TOOL, "-c", "-pc", "-txt", "-v", "7", "st01"}, quiet);
        ASSERT_TRUE(exists("st01.arc"));
    }

    // The bin folder with the stale file and member folders of these files (by member folder).
    void leave(const std::string& stale, const std::map<std::string, Files>& folders) {
        // Only extract is cleared, so anything moved to kept by an earlier call stays there.
        fs::remove_all("extract");
        fs::create_directories(bin_folder);
        write_file(moved, stale);
        for (const auto& [folder, files] : folders) {
            fs::create_directories(bin_folder + folder);
            for (const auto& [name, bytes] : files) write_file(bin_folder + folder + sep + name, bytes);
        }
    }

    // Maps each file name in one member folder, without descending, to its bytes.
    Files files_of(const std::string& folder) {
        Files files;
        for (const auto& entry : fs::directory_iterator(bin_folder + folder))
            files[entry.path().filename().string()] = read_file(entry.path().string());
        return files;
    }

    FinishedUnpacking finish() {
        return finish_stopped_unpacking("extract" + sep + "st01", "st01", "st01.arc", kept_folder, aliases);
    }

    const std::vector<std::string> first = {"first 0", "first 1", "first 2"};
    const std::vector<std::string> second = {"second 0", "second 1"};
    const Files first_whole = {{"F000.BIN", "first 0"}, {"F001.BIN", "first 1"}, {"F002.BIN", "first 2"}};
    const Files second_whole = {{"F000.BIN", "second 0"}, {"F001.BIN", "second 1"}};
    const std::string bin_folder = "extract" + sep + "st01" + sep + "bin" + sep;
    const std::string moved = bin_folder + "st01.BIN";
    const std::string kept_folder = "kept" + sep + "bin";
    const std::string left = " ... REMOVED " + moved + ", LEFT BY A STOPPED EXTRACTION: ";
    afs::AliasCatalogue aliases;
};

TEST_F(StoppedExtractionTest, AFileThatAMemberFolderOrTheArchiveHoldsIsRemovedAndTheFoldersStay) {
    Files second_edited = second_whole;
    second_edited["F000.BIN"] = "edited";
    second_edited["notes.txt"] = "the player's";
    struct Case {
        const char* what;
        std::string stale;
        std::map<std::string, Files> folders;
        std::string done;
    };
    // The stale bytes are a whole bin file each time. In the first case they match a whole member
    // folder, which gets named. In the next two the folder is edited or short a member, so the
    // archive's entry is named instead. In the last no folder exists and the archive entry's path
    // is given.
    const Case cases[] = {
        {"its member folder whole, beside another whole one",
         bin_of(second),
         {{"st01.19DDF06A", first_whole}, {"st01.x.19DDF06A", second_whole}},
         left + bin_folder + "st01.x.19DDF06A HOLDS EVERY MEMBER OF IT ..."},
        {"its member folder edited since",
         bin_of(second),
         {{"st01.19DDF06A", first_whole}, {"st01.x.19DDF06A", second_edited}},
         left + "THE ARCHIVE HOLDS IT; THE MEMBER FOLDER " + bin_folder +
             "st01.x.19DDF06A STAYS AS YOU LEFT IT ..."},
        {"its member folder short of a member",
         bin_of(first),
         {{"st01.19DDF06A", {{"F000.BIN", "first 0"}, {"F001.BIN", "first 1"}}}},
         left + "THE ARCHIVE HOLDS IT; THE MEMBER FOLDER " + bin_folder +
             "st01.19DDF06A STAYS AS YOU LEFT IT ..."},
        {"no member folder: its entry was written anew",
         bin_of(first),
         {},
         left + "THE ARCHIVE HOLDS IT AS " + bin_folder + "st01.19DDF06A ..."},
    };
    for (const Case& c : cases) {
        leave(c.stale, c.folders);
        const FinishedUnpacking finished = finish();
        EXPECT_EQ(finished.done, c.done) << c.what;
        EXPECT_EQ(finished.problems, std::vector<std::string>{}) << c.what;
        EXPECT_FALSE(exists(moved)) << c.what;
        // Every member folder must come back byte for byte, the player's notes.txt included.
        for (const auto& [folder, files] : c.folders) EXPECT_EQ(files_of(folder), files) << c.what;
        EXPECT_FALSE(exists("kept")) << c.what;
    }
}

TEST_F(StoppedExtractionTest, AFileThatNothingElseHoldsIsKeptUnderAFreeName) {
    // Member 1 of this file matches neither the folder's F001.BIN nor any archive entry, so
    // nothing else holds all of it.
    const std::string others = bin_of({"first 0", "an earlier version"});
    // The first pass takes st01.BIN in kept; kept is not cleared, so the second pass finds that
    // name used and takes st01 (2).BIN.
    for (const std::string kept : {"st01.BIN", "st01 (2).BIN"}) {
        leave(others, {{"st01.19DDF06A", first_whole}});
        const FinishedUnpacking finished = finish();
        EXPECT_EQ(finished.done, " ... MOVED " + moved + ", LEFT BY A STOPPED EXTRACTION, TO " + kept_folder +
                                     sep + kept +
                                     ": NEITHER A MEMBER FOLDER NOR THE ARCHIVE HOLDS ALL IT HOLDS ...");
        EXPECT_FALSE(exists(moved));
        EXPECT_EQ(read_file(kept_folder + sep + kept), others);
        EXPECT_EQ(files_of("st01.19DDF06A"), first_whole);
    }
}

TEST_F(StoppedExtractionTest, NoFileAtTheNameIsNothingToFinish) {
    // leave needs stale bytes to write, so the file is written and then removed to leave no file
    // at the name.
    leave("", {{"st01.19DDF06A", first_whole}});
    fs::remove(moved);
    EXPECT_EQ(finish().done, "");
    // Only a file at that name is dealt with; a folder there is left whole and reported on not at
    // all.
    fs::create_directories(moved + sep + "mine");  // a folder of that name is the player's
    const FinishedUnpacking finished = finish();
    EXPECT_EQ(finished.done, "");
    EXPECT_EQ(finished.problems, std::vector<std::string>{});
    EXPECT_TRUE(fs::is_directory(moved + sep + "mine"));
}

}  // namespace
}  // namespace mod_manager
