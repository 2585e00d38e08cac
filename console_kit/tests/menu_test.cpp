/*
 * Drives show_menu with scripted key input and splits the captured output at form feeds, treating
 * each as the start of one drawing, so tests can count redraws and compare page text.
 * numbered_rows builds rows v0, v1 and so on, with an optional heading in place of row 0.
 */
#include "console_kit/menu.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console_kit/tests/console_output.h"
#include "platform/testing.h"

namespace console_kit {
namespace {

using test::captured;
using test::start_capture;

// Extended keys are written as two codes, a prefix byte and the code show_menu acts on.
const std::string up = "\xE0\x48", down = "\xE0\x50", left = "\xE0\x4B", right = "\xE0\x4D";
const std::string page_up = "\xE0\x49", page_down = "\xE0\x51", home = "\xE0\x47", end = "\xE0\x4F";
const std::string enter = "\r", escape = "\x1b";

struct MenuRun {
    std::string value;
    std::vector<std::string> pages;  // what each drawing printed, in order
};

// The default page size of 99 keeps the short test lists on one page.
MenuRun run_menu(const std::string& keys, const std::vector<menu_item>& rows, int start = 0,
                 int page_size = 99, const std::vector<std::string>& title = {},
                 const std::vector<std::string>& info = {}) {
    platform::testing::use_scripted_input(keys);
    start_capture();
    MenuRun run;
    run.value = show_menu(info, rows, title, start, page_size);
    std::string output = captured();
    std::size_t pos = 0;
    // Each page runs from the byte after a form feed to the next form feed or the end of the
    // output.
    while ((pos = output.find('\f', pos)) != std::string::npos) {
        std::size_t next = output.find('\f', pos + 1);
        run.pages.push_back(
            output.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
        pos = pos + 1;
    }
    return run;
}

std::vector<menu_item> numbered_rows(int count, bool heading_first) {
    std::vector<menu_item> rows;
    for (int i = 0; i < count; ++i) {
        if (i == 0 && heading_first)
            rows.push_back({"", "HEADING"});
        else
            rows.push_back({"v" + std::to_string(i), "row " + std::to_string(i)});
    }
    return rows;
}

TEST(ShowMenu, EscapeReturnsBackOnlyWhenThereIsABackRow) {
    std::vector<menu_item> with_back = {{"a", "A"}, {"back", "[BACK]"}};
    std::vector<menu_item> without = {{"a", "A"}, {"quit", "[QUIT]"}};
    // Setting last_menu_selection to 5 first shows that Escape leaves it untouched.
    last_menu_selection = 5;
    EXPECT_EQ(run_menu(escape, with_back).value, "back");
    EXPECT_EQ(run_menu(escape, without).value, "quit");
    EXPECT_EQ(last_menu_selection, 5);
}

TEST(ShowMenu, EndedInputActsAsEscape) {
    EXPECT_EQ(run_menu("", {{"a", "A"}, {"back", "[BACK]"}}).value, "back");
}

TEST(ShowMenu, EnterAndSpaceChooseAndRemember) {
    auto rows = numbered_rows(5, false);
    EXPECT_EQ(run_menu(down + down + enter, rows).value, "v2");
    EXPECT_EQ(last_menu_selection, 2);
    EXPECT_EQ(run_menu(down + " ", rows).value, "v1");
    EXPECT_EQ(last_menu_selection, 1);
}

TEST(ShowMenu, KeysMoveTheSelection) {
    struct Case {
        const char* name;
        bool heading_first;
        int start;
        std::string keys;
        const char* chosen;
    };
    const Case cases[] = {
        {"up wraps to the last row", false, 0, up, "v9"},
        {"down wraps to row 0", false, 9, down, "v0"},
        {"up on row 1 under a heading wraps", true, 1, up, "v9"},
        {"down on the last row wraps to row 1 under a heading", true, 9, down, "v1"},
        {"start on a heading selects the row below", true, 0, "", "v1"},
        {"letter P moves down like the arrow", false, 0, "P", "v1"},
        {"letter H moves up like the arrow", false, 2, "H", "v1"},
        {"page down on the last page selects the last row", false, 6, page_down, "v9"},
        {"page up on the first page selects row 0", false, 2, page_up, "v0"},
        {"page up on the first page skips a heading", true, 2, page_up, "v1"},
        {"right arrow pages like page down", false, 0, right, "v4"},
        {"left arrow pages like page up", false, 8, left, "v4"},
        {"home", false, 5, home, "v0"},
        {"end", false, 0, end, "v9"},
        {"start index past the end is clamped", false, 42, "", "v9"},
    };
    for (const Case& c : cases) {
        auto rows = numbered_rows(10, c.heading_first);
        // Page size 4 makes pages of rows 0-3, 4-7 and 8-9. For example, page down from row 6
        // gives 10, which is clamped to 9, and right from row 0 gives 4.
        EXPECT_EQ(run_menu(c.keys + enter, rows, c.start, 4).value, c.chosen) << c.name;
    }
}

TEST(ShowMenu, MovesStepOverHeadings) {
    std::vector<menu_item> rows = {{"a", "A"}, {"", "SECTION"}, {"b", "B"}, {"c", "C"}};
    // Down from A reaches the heading at row 1 and steps on to B; up from B reaches it and steps
    // back to A.
    EXPECT_EQ(run_menu(down + enter, rows).value, "b");
    EXPECT_EQ(run_menu(up + enter, rows, 2).value, "a");
}

TEST(ShowMenu, PagesShowMarkersAndTheSelectedRow) {
    auto rows = numbered_rows(21, false);
    // 21 rows with page size 20 make two pages, and End moves the selection to row 20 on the
    // second, which forces one redraw.
    MenuRun run = run_menu(end + enter, rows, 0, 20);
    ASSERT_EQ(run.pages.size(), 2u);
    std::string first = "> row 0 < \n";
    for (int i = 1; i < 20; ++i) first += "  row " + std::to_string(i) + "\n";
    EXPECT_EQ(run.pages[0], first + "[NEXT PAGE]\n\n");
    // The second page has the previous-page marker, the one selected row and the closing empty
    // line, with no next-page marker.
    EXPECT_EQ(run.pages[1], "[PREVIOUS PAGE]\n> row 20 < \n\n");
}

TEST(ShowMenu, DrawsTitleInfoAndHeadings) {
    std::vector<menu_item> rows = {{"", "SECTION"}, {"a", "A"}, {"", ""}, {"quit", "[QUIT]"}};
    // Page size 0 uses num_menu_items, 20 by default, so all four rows fit on one page.
    MenuRun run = run_menu(escape, rows, 0, 0, {"TITLE"}, {"INFO"});
    ASSERT_EQ(run.pages.size(), 1u);
    const std::string title = test::box_top(1, 66) +
                              test::box_row(1, std::string(31, ' ') + "TITLE" + std::string(30, ' ')) +
                              test::box_bottom(1, 66);
    // After the title box come an empty line, " INFO" and a rule of 6 dashes (4 columns plus 2).
    // Then the heading's empty line and label, and A selected because start 0 on a heading moved
    // to row 1. Last are an empty line for the unlabelled heading, the quit row and the closing
    // empty line.
    EXPECT_EQ(run.pages[0], title + "\n INFO\n------\n\n SECTION\n> A < \n\n  [QUIT]\n\n");
}

TEST(ShowMenu, PageSizeZeroUsesTheSetting) {
    num_menu_items = 10;
    MenuRun run = run_menu(escape, numbered_rows(11, false), 0, 0);
    // The global page-size setting is restored before the assertions so that a failure cannot leak
    // it into later tests.
    num_menu_items = 20;
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_NE(run.pages[0].find("  row 9\n[NEXT PAGE]"), std::string::npos);
}

TEST(ShowMenu, RedrawsOnlyWhenTheSelectionChanges) {
    auto rows = numbered_rows(5, false);
    // Home on row 0 and the second End change nothing, so each run draws only the first page and
    // one page after the single real move.
    EXPECT_EQ(run_menu(home + up + escape, rows).pages.size(), 2u);  // home on row 0: no drawing
    EXPECT_EQ(run_menu(end + end + escape, rows).pages.size(), 2u);
}

TEST(ShowMenu, HelpBoxOncePerDrawnPage) {
    auto rows = numbered_rows(5, false);
    // x, y and z print the help once on the first page; after Down redraws, q prints it once more,
    // and Escape then returns.
    MenuRun run = run_menu("xyz" + down + "q" + escape, rows);
    ASSERT_EQ(run.pages.size(), 2u);
    auto help_count = [](const std::string& page) {
        std::size_t count = 0, pos = 0;
        while ((pos = page.find("MENU HELP", pos)) != std::string::npos) ++count, ++pos;
        return count;
    };
    EXPECT_EQ(help_count(run.pages[0]), 1u);
    EXPECT_EQ(help_count(run.pages[1]), 1u);
    EXPECT_NE(run.pages[0].find("Enter/Space: Select option"), std::string::npos);
}

}  // namespace
}  // namespace console_kit
