/*
 * Tests wait_for_key with the platform's scripted or empty input and captured standard output. The
 * tests check how many keys it consumes, the prompt and timeout lines, and how long it waits
 * before timing out.
 */
#include "console_kit/key_wait.h"

#include <gtest/gtest.h>

#include "console_kit/tests/console_output.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace console_kit {
namespace {

using test::captured;
using test::start_capture;

TEST(WaitForKey, KeyEndsTheWaitWithoutTimeoutLine) {
    platform::testing::use_scripted_input("xy");
    start_capture();
    // Even with 0 seconds a waiting key is looked for first, so it ends the call without the
    // timeout line.
    wait_for_key(0);
    EXPECT_EQ(captured(), "Press any key to continue... (Timeout in 0 seconds)\n");
    // Only x was taken, so y is still waiting for the next read.
    EXPECT_EQ(platform::read_key(), 'y');  // exactly one key was taken
}

TEST(WaitForKey, ExtendedKeyLeavesItsSecondCodeWaiting) {
    platform::testing::use_scripted_input("\x1b[B");
    start_capture();
    // The down-arrow escape sequence arrives as an extended prefix followed by the code 0x50; the
    // wait consumes only the prefix.
    wait_for_key(5);
    captured();
    EXPECT_EQ(platform::read_key(), 0x50);
}

TEST(WaitForKey, TimeoutNamesTheRequestedSeconds) {
    platform::testing::use_no_input();
    start_capture();
    wait_for_key(0);
    EXPECT_EQ(captured(),
              "Press any key to continue... (Timeout in 0 seconds)\n\nTimeout reached after 0 seconds.\n");
}

TEST(WaitForKey, WaitsWholeSeconds) {
    platform::testing::use_no_input();
    const std::int64_t start = platform::monotonic_ns();
    start_capture();
    wait_for_key(1);
    const std::int64_t elapsed = platform::monotonic_ns() - start;
    EXPECT_EQ(captured(),
              "Press any key to continue... (Timeout in 1 seconds)\n\nTimeout reached after 1 seconds.\n");
    // The timeout comes only after a whole second has passed; the upper bound leaves room for the
    // polling steps and scheduling delay.
    EXPECT_GE(elapsed, 1'000'000'000);
    EXPECT_LT(elapsed, 1'500'000'000);
}

}  // namespace
}  // namespace console_kit
