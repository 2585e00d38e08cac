/*
 * Tests print_ruled_lines and print_box by capturing standard output and comparing it with rows
 * built by the console_output helpers. Those helpers use the same platform box characters, so the
 * expectations hold on every platform. ruled and box each wrap one call in a capture.
 */
#include "console_kit/console_text.h"

#include <gtest/gtest.h>

#include "console_kit/tests/console_output.h"

namespace console_kit {
namespace {

using test::box_bottom;
using test::box_row;
using test::box_top;
using test::captured;
using test::start_capture;

std::string ruled(const std::vector<std::string>& lines, char rule) {
    start_capture();
    print_ruled_lines(lines, rule);
    return captured();
}

std::string box(const std::vector<std::string>& lines, int style, bool top, bool bottom) {
    start_capture();
    print_box(lines, style, top, bottom);
    return captured();
}

TEST(PrintRuledLines, EmptyListPrintsNothing) {
    EXPECT_EQ(ruled({}, '*'), "");
}

TEST(PrintRuledLines, RuleIsTwoLongerThanTheLongestLine) {
    EXPECT_EQ(ruled({"ab", "abcd"}, '*'), "\n ab\n abcd\n******\n");
    EXPECT_EQ(ruled({"ab", "abcd"}, 0), "\n ab\n abcd\n");
}

TEST(PrintBox, LeftLinesFitOrAreCutWithDots) {
    const std::string fits(58, 'a');
    const std::string too_long(59, 'b');
    EXPECT_EQ(box({fits}, box_left, false, false), box_row(4, " " + fits + " "));
    // 58 columns is the widest line the left style shows whole; one more cuts it to 55 characters
    // and the dots.
    EXPECT_EQ(box({too_long}, box_left, false, false), box_row(4, " " + std::string(55, 'b') + "..." + " "));
}

TEST(PrintBox, CenteredLineIsPaddedOnBothSides) {
    // Inner width 66 minus 10 columns leaves 56 blanks, split 28 before and 28 after.
    EXPECT_EQ(box({"0123456789"}, box_centered, false, false),
              box_row(1, std::string(28, ' ') + "0123456789" + std::string(28, ' ')));
}

TEST(PrintBox, NarrowStyleAndStylesAboveIt) {
    const std::string expected = box_row(4, " abc" + std::string(41, ' '));
    EXPECT_EQ(box({"abc"}, box_narrow, false, false), expected);
    // Style 7 has no layout of its own and falls to the narrow one.
    EXPECT_EQ(box({"abc"}, 7, false, false), expected);
}

TEST(PrintBox, BordersAreDrawnOnlyWhenAsked) {
    EXPECT_EQ(box({}, box_centered, true, true), box_top(1, 66) + box_bottom(1, 66));
    EXPECT_EQ(box({"x"}, box_left, true, false), box_top(4, 60) + box_row(4, " x" + std::string(58, ' ')));
}

TEST(PrintBox, ArchiveToolStyleHasAnEmptyLineBeforeTheTop) {
    // The flag is file-wide state; it is switched off again before the expectations so that a
    // failure cannot leave it on for later tests.
    set_blank_line_before_box(true);
    std::string with_top = box({}, box_left, true, true);
    std::string without_top = box({"x"}, box_left, false, false);
    set_blank_line_before_box(false);
    EXPECT_EQ(with_top, "\n" + box_top(4, 60) + box_bottom(4, 60));
    // Without a top border the flag adds no empty line.
    EXPECT_EQ(without_top, box_row(4, " x" + std::string(58, ' ')));
}

}  // namespace
}  // namespace console_kit
