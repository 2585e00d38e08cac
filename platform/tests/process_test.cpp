/*
 * Checks run_child and process_runs_program against a small child program. run_child starts a
 * program from a list of arguments, can feed its input and capture, join, filter or discard its
 * output, and tells whether it started and how it ended. process_runs_program tells whether a
 * process number runs one of the given program names. WaitingChild keeps a child running on a
 * thread while a test looks at it, and lets it end when the test creates the file it waits for.
 */
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/tests/temporary_folder_fixture.h"

#ifdef __linux__
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Path of the child program, given when the test is built.
const std::string child = TAVROC_TEST_CHILD;
// The file names of this test's program and of the child program, without ".exe".
constexpr std::string_view test_program = TAVROC_TEST_PROGRAM;
constexpr std::string_view child_program = TAVROC_TEST_CHILD_PROGRAM;
// The child writes "\n" as text, which reaches the captured output as "\r\n" on Windows.
const std::string newline = platform::is_windows ? "\r\n" : "\n";

// Puts a line end after each text, so lines({"one", "three"}) is "one\nthree\n" where newline is
// "\n".
std::string lines(std::initializer_list<const char*> texts) {
    std::string joined;
    for (const char* text : texts) joined += std::string(text) + newline;
    return joined;
}

// The child prints each later argument between brackets, so an exact match shows that spaces,
// quotes, backslashes, shell signs and an empty argument each arrive as one argument unchanged;
// the empty one gives "[]".
TEST(RunChild, HostileTextReachesTheChildAsOneArgumentEach) {
    const std::vector<std::string> hostile = {
        "two words",      "quote\"inside", "trailing\\",      "semi;colon & amp",
        "$(touch pwned)", "`id`",          "back\\\\\"slash", "",
    };
    std::vector<std::string> argv = {child, "args"};
    argv.insert(argv.end(), hostile.begin(), hostile.end());
    platform::ChildOptions options;
    options.out = platform::Output::capture;
    // Only standard output is captured; err stays at its default.
    platform::ChildResult result = platform::run_child(argv, options);
    ASSERT_TRUE(result.started);
    std::string expected;
    for (const std::string& arg : hostile) expected += "[" + arg + "]" + newline;
    EXPECT_EQ(result.output, expected);
}

TEST(RunChild, ReportsTheExitCode) {
    platform::ChildResult result = platform::run_child({child, "exit:7"});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exit_code, 7);
}

// A program that cannot be found gives started false, not an exit code.
TEST(RunChild, MissingProgramIsNotStarted) {
    platform::ChildResult result = platform::run_child({"no-such-program-here"});
    EXPECT_FALSE(result.started);
}

TEST(RunChild, CapturesDiscardsAndJoinsStreams) {
    using platform::Output;
    struct Case {
        const char* name;
        Output out;
        Output err;
        std::string captured;
    };
    // The child flushes after each line, so "two" joined to output comes between "one" and
    // "three".
    const Case cases[] = {
        {"output only", Output::capture, Output::discard, lines({"one", "three"})},
        {"error joins output in order", Output::capture, Output::join_output, lines({"one", "two", "three"})},
        {"both discarded", Output::discard, Output::discard, ""},
    };
    for (const Case& c : cases) {
        platform::ChildOptions options;
        options.out = c.out;
        options.err = c.err;
        auto result = platform::run_child({child, "out:one", "err:two", "out:three"}, options);
        EXPECT_EQ(result.output, c.captured) << c.name;
    }
}

TEST(RunChild, FeedsInputBytes) {
    platform::ChildOptions options;
    options.out = platform::Output::capture;
    // The length 13 is given because the text holds an escape byte; the child copies its input
    // back unchanged.
    options.input = std::string("typed keys\x1b[A", 13);
    auto result = platform::run_child({child, "stdin"}, options);
    EXPECT_EQ(result.output, *options.input);
}

// Filtered lines are printed to this process's standard output rather than returned, so gtest's
// capture of stdout reads what is shown; "skipped" and "tail" lack the word.
TEST(RunChild, FilterShowsOnlyLinesWithTheWord) {
    platform::ChildOptions options;
    options.out = platform::Output::filter_lines;
    options.filter_word = "Extracted";
    testing::internal::CaptureStdout();
    auto result = platform::run_child(
        {child, "out:Extracted a", "out:skipped", "out:b Extracted", "out:tail"}, options);
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(result.started);
    EXPECT_EQ(shown, lines({"Extracted a", "b Extracted"}));
}

// A child that runs until the test is done with it: one of the child program, or of a copy of it.
class WaitingChild {
  public:
    // The child writes its process number and a line end to number_file_, then waits for go_file_;
    // run_child blocks until the child ends, so it runs on a thread of its own.
    WaitingChild(const std::filesystem::path& program, const std::filesystem::path& folder)
        : number_file_(folder / (program.stem().string() + ".pid")),
          go_file_(folder / (program.stem().string() + ".go")) {
        thread_ = std::thread([program, this] {
            platform::run_child({platform::from_path(program), "pid-to:" + platform::from_path(number_file_),
                                 "wait-for:" + platform::from_path(go_file_)});
        });
        // Polls every 10 ms for at most 6000 rounds, about a minute; only text ending in a line
        // end is complete, and if it never comes id_ stays 0, which the tests check against.
        for (int waited = 0; waited < 6000; ++waited) {
            std::ifstream in(number_file_);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            if (text.ends_with('\n')) {
                id_ = std::stoull(text);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Ends the child and joins the thread, since destroying a std::thread that can still be joined
    // ends the program.
    ~WaitingChild() { end(); }
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;

    std::uint64_t id() const { return id_; }
    // Lets the child end and waits for it.
    void end() {
        // Returns at once when already ended, so end() may be called before the destructor calls
        // it again.
        if (!thread_.joinable()) return;
        // Creating the empty go file ends the child's wait-for loop, so the child and run_child
        // return and the thread can be joined.
        std::ofstream(go_file_).close();
        thread_.join();
    }

  private:
    std::filesystem::path number_file_;
    std::filesystem::path go_file_;
    std::thread thread_;
    std::uint64_t id_ = 0;
};

using ProcessRunsProgram = platform::test_support::TemporaryFolderTest;

TEST_F(ProcessRunsProgram, ThisProcessRunsItsOwnProgramAndNoneOfTheProject) {
    // This process runs test_program, which is not among project_programs.
    const std::uint64_t own = platform::current_process_id();
    EXPECT_TRUE(platform::process_runs_program(own, std::array<std::string_view, 1>{test_program}));
    EXPECT_FALSE(platform::process_runs_program(own, platform::project_programs));
}

TEST_F(ProcessRunsProgram, AChildOfAnotherProgramIsNoneOfTheProjectAndEndsSo) {
    WaitingChild running(child, folder_);
    ASSERT_NE(running.id(), 0u);
    EXPECT_FALSE(platform::process_runs_program(running.id(), platform::project_programs));
    // Any one name of the list matching is enough; "tessary" does not match this child, but
    // child_program does.
    EXPECT_TRUE(platform::process_runs_program(running.id(),
                                               std::array<std::string_view, 2>{"tessary", child_program}));
    if (platform::is_windows) {  // names that differ in letter case only name one file there
        std::string shouted(child_program);
        for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(platform::process_runs_program(running.id(), std::array<std::string_view, 1>{shouted}));
    }
    running.end();
    // The number may be given to a new process meanwhile, but hardly within this test.
    EXPECT_FALSE(
        platform::process_runs_program(running.id(), std::array<std::string_view, 1>{child_program}));
    // Process number 0 and the largest number name no running program.
    EXPECT_FALSE(platform::process_runs_program(0, std::array<std::string_view, 1>{test_program}));
    EXPECT_FALSE(platform::process_runs_program(~std::uint64_t{0}, platform::project_programs));
}

// A copy of the child named tessary is taken for one of project_programs, as the expectations
// show.
TEST_F(ProcessRunsProgram, AProgramIsToldByItsFileNameAlsoOnceThatFileIsGone) {
    const std::filesystem::path copy = folder_ / ("tessary" + std::string(platform::exe_suffix));
    std::filesystem::copy_file(child, copy);
    WaitingChild running(copy, folder_);
    ASSERT_NE(running.id(), 0u);
    EXPECT_TRUE(platform::process_runs_program(running.id(), platform::project_programs));
    if (!platform::is_windows) {  // where a running program's file can be removed
        // With its file removed, the running copy must still be told by the name it was started
        // from.
        std::filesystem::remove(copy);
        EXPECT_TRUE(platform::process_runs_program(running.id(), platform::project_programs));
    }
}

#ifdef __linux__
// A child that has ended but that no one has waited for yet still answers signal 0.
TEST(ProcessRunsProgramUnwaited, OneThatEndedUnwaitedForDoesNot) {
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    // The forked copy ends at once with _exit, without running this process's exit handlers.
    if (ended == 0) ::_exit(0);
    siginfo_t info{};
    // WNOWAIT waits for the end but leaves the child unreaped, so its number stays taken while
    // process_runs_program looks at it.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);  // ended, kept
    EXPECT_FALSE(platform::process_runs_program(static_cast<std::uint64_t>(ended),
                                                std::array<std::string_view, 1>{test_program}));
    ::waitpid(ended, nullptr, 0);
}
#endif

}  // namespace
