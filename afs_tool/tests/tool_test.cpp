// The argument rules of the tool: what is run, with which target, and whether the end pauses.
#include "afs_tool/tool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "afs_tool/ibis_format.h"
#include "test_support.h"

namespace afs {
namespace {

namespace fs = std::filesystem;
using afs_test::bytes;

// Fixture that gives each test its own work folder, a captured copy of the printed text and a
// ready-made two-member archive.
class RunTool : public testing::Test {
  protected:
    // Captures stdout around run_tool so that tests can search the progress text in output; output
    // is replaced on every call, so it holds only the most recent run.
    RunOutcome run(const std::vector<std::string>& arguments) {
        testing::internal::CaptureStdout();
        RunOutcome outcome = run_tool(arguments);
        output = testing::internal::GetCapturedStdout();
        return outcome;
    }

    afs_test::WorkFolder work;
    std::string output;
    // A plain two-member archive of one byte each; extracted without aliases, its members become
    // F000.BIN and F001.BIN.
    const bytes archive = build_archive(ArchiveKind::plain_ibis, std::vector<bytes>{{1}, {2}});
};

TEST_F(RunTool, NothingUsableGivesTheUsage) {
    const RunOutcome none = run({});
    EXPECT_EQ(none.errors, usage_lines());
    EXPECT_TRUE(none.pause_at_end);
    EXPECT_EQ(none.errors.size(), 12u);
    EXPECT_EQ(none.errors[6], "  \"tavrocArchiveTool.exe tavros2.21D3D8A7 targetFolder\\\"");

    // A source that is neither a folder nor a file gets the usage rather than a missing-file
    // message, and with a single argument the pause stays set.
    const RunOutcome missing = run({"gone.bin"});
    EXPECT_EQ(missing.errors, usage_lines());  // not "Unable to locate file:"
    EXPECT_TRUE(missing.pause_at_end);
    EXPECT_EQ(run({"gone.bin", "-Q"}).errors, usage_lines());
}

TEST_F(RunTool, SecondArgumentIsTheTargetUnlessItIsExactlyDashQ) {
    afs_test::write_file("st01.bin", archive);
    struct Case {
        std::vector<std::string> arguments;
        const char* folder;
        bool pause;
    };
    // Only an exact "-Q" or an empty second argument leaves the target empty, so the folder
    // defaults to the source name plus ".dir"; "-q" differs in case and becomes the folder name
    // itself; arguments after the second are never read; any second argument clears the pause.
    const std::vector<Case> cases{
        {{"st01.bin"}, "st01.bin.dir", true},
        {{"st01.bin", "-Q"}, "st01.bin.dir", false},
        {{"st01.bin", ""}, "st01.bin.dir", false},
        {{"st01.bin", "-q"}, "-q", false},
        {{"st01.bin", "target", "-Q"}, "target", false},
        {{"st01.bin", "-Q", "ignored", "also ignored"}, "st01.bin.dir", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const RunOutcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.errors, message_list{});
        EXPECT_EQ(outcome.pause_at_end, c.pause);
        EXPECT_EQ(afs_test::folder_names(c.folder), (std::vector<std::string>{"F000.BIN", "F001.BIN"}));
        // Removing the folder keeps each case from seeing what the previous case extracted.
        fs::remove_all(c.folder);
    }
}

TEST_F(RunTool, AFolderIsBuiltAndAFileUnpacked) {
    afs_test::write_file("st01.bin", archive);
    EXPECT_EQ(run({"st01.bin", "-Q"}).errors, message_list{});
    // The second run packs the folder the first run extracted; byte equality with archive shows
    // that the round trip loses nothing.
    EXPECT_EQ(run({"st01.bin.dir", "-Q"}).errors, message_list{});
    EXPECT_NE(output.find("... CREATING ST01 st01.bin.new FROM st01.bin.dir (2 FILES) ..."),
              std::string::npos);
    EXPECT_EQ(afs_test::read_file("st01.bin.new"), archive);
}

TEST_F(RunTool, TheAliasFileIsCheckedBeforeTheSource) {
    // "Intro" and "INTRO" clash because names are compared without case; the alias file is read
    // before the source is looked at, so the missing source is never reported.
    afs_test::write_file("tavroc_file_names.cfg", "a.000=Intro\na.001=INTRO\n");
    const RunOutcome outcome = run({"gone.bin", "-Q"});
    EXPECT_EQ(outcome.errors,
              (message_list{"ERROR: DUPLICATE FILE NAME FOUND IN ALIAS FILE", "A.INTRO", "000"}));
    EXPECT_FALSE(outcome.pause_at_end);
}

TEST_F(RunTool, AliasesFromTheToolsFolderNameTheMembers) {
    fs::create_directory("tools");
    // An alias file in a tools subfolder is also found; "st01.001=Second" renames member 1 to
    // SECOND.BIN, upper-cased with the .BIN extension.
    afs_test::write_file(fs::path("tools") / "tavroc_file_names.cfg", "st01.001=Second\n");
    afs_test::write_file("st01.bin", archive);
    EXPECT_EQ(run({"st01.bin", "out"}).errors, message_list{});
    EXPECT_EQ(afs_test::folder_names("out"), (std::vector<std::string>{"F000.BIN", "SECOND.BIN"}));
}

}  // namespace
}  // namespace afs
