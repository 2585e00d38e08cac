#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

#ifdef __linux__
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const std::string child = TAVROC_TEST_CHILD;
const std::string newline = platform::is_windows ? "\r\n" : "\n";

std::string lines(std::initializer_list<const char*> texts) {
    std::string joined;
    for (const char* text : texts) joined += std::string(text) + newline;
    return joined;
}

TEST(RunChild, HostileTextReachesTheChildAsOneArgumentEach) {
    const std::vector<std::string> hostile = {
        "two words",      "quote\"inside", "trailing\\",      "semi;colon & amp",
        "$(touch pwned)", "`id`",          "back\\\\\"slash", "",
    };
    std::vector<std::string> argv = {child, "args"};
    argv.insert(argv.end(), hostile.begin(), hostile.end());
    platform::ChildOptions options;
    options.out = platform::Output::capture;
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
    options.input = std::string("typed keys\x1b[A", 13);
    auto result = platform::run_child({child, "stdin"}, options);
    EXPECT_EQ(result.output, *options.input);
}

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

TEST(ProcessIsRunning, ThisOneRunsAndOneThatEndedDoesNot) {
    EXPECT_TRUE(platform::process_is_running(platform::current_process_id()));
    platform::ChildOptions options;
    options.out = platform::Output::capture;
    const platform::ChildResult result = platform::run_child({child, "pid"}, options);
    ASSERT_TRUE(result.started);
    const std::uint64_t ended = std::stoull(result.output);
    ASSERT_NE(ended, platform::current_process_id());
    // The number may be given to a new process meanwhile, but hardly within this test.
    EXPECT_FALSE(platform::process_is_running(ended));
    EXPECT_FALSE(platform::process_is_running(0));
    EXPECT_FALSE(platform::process_is_running(~std::uint64_t{0}));
}

#ifdef __linux__
// A child that has ended but that no one has waited for yet still answers signal 0.
TEST(ProcessIsRunning, OneThatEndedUnwaitedForDoesNot) {
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);  // ended, kept
    EXPECT_FALSE(platform::process_is_running(static_cast<std::uint64_t>(ended)));
    ::waitpid(ended, nullptr, 0);
}
#endif

}  // namespace
