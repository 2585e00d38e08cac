// The rules of one run's writes, on small files: what waits, what is put in place, and the
// messages that report it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/file_io.h"
#include "arc_tool/log.h"
#include "arc_tool/tests/tool_test_support.h"
#include "arc_tool/write_run.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

namespace fs = std::filesystem;

class WriteRunTest : public ToolTest {
  protected:
    // True only when opening, writing and finishing all succeed. The && stops at the first
    // failure, so nothing is written to a file that did not open.
    static bool WriteText(const std::string& path, const std::string& text) {
        OutputFile file(path);
        return file.Open() && file.Write(text) && file.Finish();
    }
    // Reads the whole file as raw bytes. A missing file gives an empty string, because the stream
    // then yields nothing.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Counts every entry of the current folder, folders included, so the tests can show that no
    // extra file is left beside the ones they expect.
    static std::size_t FilesHere() {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator("."), fs::directory_iterator()));
    }
};

TEST_F(WriteRunTest, FilesWaitUntilTheCommitThenAppearInOrderWithTheirMessages) {
    WriteText("old.txt", "old");
    // Capture starts before the run, so any message printed too early would show up in the check
    // below.
    testing::internal::CaptureStdout();
    std::vector<std::string> failed;
    {
        WriteRun run(WriteRun::StaleSideFiles::kKeep);
        ASSERT_TRUE(WriteText("old.txt", "new"));
        ReportWritten("old.txt", "Wrote %s\n");
        LogMessage("Between.\n");
        ASSERT_TRUE(WriteText("made.txt", "made"));
        ReportWritten("made.txt", "Wrote %s\n");
        // Nothing is in place, and nothing said, before the commit.
        EXPECT_EQ(Read("old.txt"), "old");
        EXPECT_FALSE(fs::exists("made.txt"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // GetCapturedStdout ends the capture, so it is started again to catch what Commit prints.
        testing::internal::CaptureStdout();
        failed = run.Commit().failed;
    }
    // The message logged between the two writes keeps its place between their reports.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrote old.txt\nBetween.\nWrote made.txt\n");
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(Read("old.txt"), "new");
    EXPECT_EQ(Read("made.txt"), "made");
    // Two entries, so nothing else written by the run stays behind after the commit.
    EXPECT_EQ(FilesHere(), 2u);
}

TEST_F(WriteRunTest, AFileThatCannotBePutInPlaceIsReportedWhereItsMessageStood) {
    testing::internal::CaptureStdout();
    WriteRun run(WriteRun::StaleSideFiles::kKeep);
    ASSERT_TRUE(WriteText("a.txt", "a"));
    ReportWritten("a.txt", "Wrote %s\n");
    ASSERT_TRUE(WriteText("b.txt", "b"));
    ReportWritten("b.txt", "Wrote %s\n");
    LogMessage("Last.\n");
    // Another program puts a folder at the name meanwhile.
    fs::create_directories("a.txt/inside");
    const std::vector<std::string> failed = run.Commit().failed;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failed, std::vector<std::string>{"a.txt"});
    // The error takes the place of the report for a.txt, ahead of the later messages, and b.txt is
    // still put in place.
    EXPECT_TRUE(out.starts_with("Error: Couldn't write a.txt: ")) << out;
    EXPECT_TRUE(out.ends_with("\nWrote b.txt\nLast.\n")) << out;
    EXPECT_TRUE(fs::is_directory("a.txt/inside"));
    // The folder named a.txt and the file b.txt.
    EXPECT_EQ(FilesHere(), 2u);
}

TEST_F(WriteRunTest, TheLaterOfTwoWritesOfOneFileWinsAndOnlyItIsTold) {
    WriteText("x.txt", "SECOND");
    testing::internal::CaptureStdout();
    {
        // Commit is never called here: ending the block must put the waiting write in place and
        // print its message.
        WriteRun run(WriteRun::StaleSideFiles::kKeep);
        ASSERT_TRUE(WriteText("x.txt", "FIRST"));
        ReportWritten("x.txt", "Wrote %s (first)\n");
        // The same bytes as the file on disk: the first write, still waiting, must not stay.
        ASSERT_TRUE(WriteText("x.txt", "SECOND"));
        ReportWritten("x.txt", "Wrote %s (second)\n");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrote x.txt (second)\n");
    EXPECT_EQ(Read("x.txt"), "SECOND");
    // Only one entry, so the first waiting write leaves nothing of its own behind.
    EXPECT_EQ(FilesHere(), 1u);
}

TEST_F(WriteRunTest, ASideFileThatCannotBeWrittenDropsTheOthersOfItsResource) {
    WriteText("t.dds", "old image");
    fs::create_directories("t.txt");  // cannot be replaced
    testing::internal::CaptureStdout();
    {
        WriteRun run(WriteRun::StaleSideFiles::kRemove);
        // The converter writes t.dds and reports it, then t.txt fails because a folder stands at
        // that name.
        const bool converted = ConvertToSideFiles("t.tex", {"t.dds", "t.txt"}, [] {
            if (!WriteSideFile("t.dds", std::string_view("new image"), OpenFailureWords::kErrorCouldnt))
                return false;
            ReportWritten("t.dds", "Wrote %s\n");
            return WriteSideFile("t.txt", std::string_view("new text"), OpenFailureWords::kErrorCouldnt);
        });
        EXPECT_FALSE(converted);
    }
    // Only the error is printed: the report for t.dds is dropped with its waiting write.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Couldn't open t.txt for writing.\n");
    EXPECT_EQ(Read("t.dds"), "old image");
    EXPECT_TRUE(fs::is_directory("t.txt"));
    // t.dds with its old bytes, and the folder t.txt.
    EXPECT_EQ(FilesHere(), 2u);
}

// An extracted entry with the side files of a texture: its converter writes both, then the entry
// itself is written.
void WriteTextureUnit(WriteRun& run, bool* completed) {
    WriteRun::Unit unit(run, "t.tex");
    ConvertToSideFiles("t.tex", {"t.dds", "t.txt"}, [] {
        return WriteSideFile("t.dds", std::string_view("new image"), OpenFailureWords::kErrorCouldnt) &&
               WriteSideFile("t.txt", std::string_view("new text"), OpenFailureWords::kErrorCouldnt);
    });
    OutputFile entry("t.tex");
    ASSERT_TRUE(entry.Open() && entry.Write(std::string_view("new entry")) && entry.Finish());
    *completed = unit.Complete();
    if (*completed) ReportWritten("t.tex", "Wrote %s\n");
}

TEST_F(WriteRunTest, AnEntryWhoseSideFileCannotBeWrittenStaysAsItWasWithAllOfThem) {
    WriteText("t.tex", "old entry");
    WriteText("t.dds", "old image");
    fs::create_directories("t.txt");  // cannot be replaced
    testing::internal::CaptureStdout();
    // Starts true, so the check below shows that Complete set it to false.
    bool completed = true;
    {
        WriteRun run(WriteRun::StaleSideFiles::kRemove);
        WriteTextureUnit(run, &completed);
    }
    EXPECT_FALSE(completed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: Couldn't open t.txt for writing.\n"
              "Error: Couldn't write t.tex: it goes with t.txt, which could not be written\n");
    EXPECT_EQ(Read("t.tex"), "old entry");
    EXPECT_EQ(Read("t.dds"), "old image");
    // The old t.tex, the old t.dds and the folder t.txt.
    EXPECT_EQ(FilesHere(), 3u);
}

TEST_F(WriteRunTest, AnEntryThatCannotBePutInPlaceTakesItsSideFilesBack) {
    WriteText("t.dds", "old image");
    WriteText("t.txt", "old text");
    testing::internal::CaptureStdout();
    // Starts false, so the check below shows that Complete set it to true; the failure comes
    // later, when the run ends.
    bool completed = false;
    {
        WriteRun run(WriteRun::StaleSideFiles::kRemove);
        WriteTextureUnit(run, &completed);
        // Another program puts a folder at the entry's name meanwhile: the old side files, set
        // aside by then, come back.
        fs::create_directories("t.tex/inside");
    }
    EXPECT_TRUE(completed);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.starts_with("Error: Couldn't write t.tex: ")) << out;
    EXPECT_TRUE(
        out.ends_with("\nError: Couldn't write t.dds: it goes with t.tex, which could not be written\n"
                      "Error: Couldn't write t.txt: it goes with t.tex, which could not be written\n"))
        << out;
    EXPECT_EQ(Read("t.dds"), "old image");
    EXPECT_EQ(Read("t.txt"), "old text");
    EXPECT_TRUE(fs::is_directory("t.tex/inside"));
    // t.dds, t.txt and the folder t.tex.
    EXPECT_EQ(FilesHere(), 3u);
}

TEST_F(WriteRunTest, WhatWaitsIsFullPastItsBounds) {
    WriteRun run(WriteRun::StaleSideFiles::kKeep);
    // Stays one file short of kCommitFiles, so the run is not yet full.
    for (std::size_t i = 0; i + 1 < WriteRun::kCommitFiles; ++i) {
        ASSERT_TRUE(WriteText("f" + std::to_string(i), "x"));
        ASSERT_FALSE(run.Full());
    }
    ASSERT_TRUE(WriteText("last", "x"));
    // The file that reaches kCommitFiles makes the run full; Commit then empties it.
    EXPECT_TRUE(run.Full());
    run.Commit();
    EXPECT_FALSE(run.Full());
    // Every waiting file was put in place by the commit.
    EXPECT_EQ(FilesHere(), WriteRun::kCommitFiles);
}

#ifndef _WIN32
TEST_F(WriteRunTest, WaitingFilesHoldNoHandleOpen) {
    rlimit old_limit{};
    ::getrlimit(RLIMIT_NOFILE, &old_limit);
    rlimit small = old_limit;
    // A limit of 32 handles with 100 waiting files: if each waiting file kept its handle open, the
    // writes past the limit would fail to open.
    small.rlim_cur = 32;
    ::setrlimit(RLIMIT_NOFILE, &small);
    std::vector<std::string> failed;
    {
        WriteRun run(WriteRun::StaleSideFiles::kKeep);
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(WriteText("f" + std::to_string(i), std::to_string(i)));
        failed = run.Commit().failed;
    }
    ::setrlimit(RLIMIT_NOFILE, &old_limit);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(Read("f99"), "99");
}
#endif

}  // namespace
