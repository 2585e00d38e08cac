/*
 * Checks platform::quote_windows_argument against a table of arguments and the command-line text
 * expected for each. Quotes appear only where a space, a tab or the empty string needs them, and
 * backslashes are doubled only before a quote.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

struct QuotingCase {
    const char* argument;
    const char* quoted;
};

// The C runtime's rules: backslashes are literal unless they precede a quote.
constexpr QuotingCase quoting_cases[] = {
    {"plain", "plain"},
    {"", "\"\""},
    {"two words", "\"two words\""},
    {"tab\there", "\"tab\there\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
    {"C:\\dir\\file", "C:\\dir\\file"},
    {"a\\\"b", "\"a\\\\\\\"b\""},
    {"&;$(id)|<>", "&;$(id)|<>"},
    {"$(rm -rf x)", "\"$(rm -rf x)\""},
};

TEST(WindowsQuoting, FollowsTheRuntimeSplittingRules) {
    for (const QuotingCase& c : quoting_cases) {
        // The argument is streamed so that a failing case names itself.
        EXPECT_EQ(platform::quote_windows_argument(c.argument), c.quoted) << "argument: " << c.argument;
    }
}

}  // namespace
