/*
 * Runs a keyboard-driven paged menu. show_menu builds a Menu state for one call and draws the page
 * holding the selection. It then loops reading keys and moving the selection, and lets
 * Menu::settle clamp it and step it off headings. It redraws only when the selection changed.
 * Enter or Space returns the selected row's value and records its index in last_menu_selection,
 * and Escape returns "back" or "quit". Any other key prints a help box at most once per drawn
 * page, and num_menu_items is read whenever a caller passes page size 0.
 */
#include "console_kit/menu.h"

#include <algorithm>

#include "console_kit/console_text.h"
#include "platform/platform.h"

namespace console_kit {

int num_menu_items = 20;
int last_menu_selection = 0;

namespace {

// Key codes the menu acts on; letters with the same codes act the same.
enum : int {
    key_up = 0x48,
    key_down = 0x50,
    key_page_up = 0x49,
    key_left = 0x4B,
    key_page_down = 0x51,
    key_right = 0x4D,
    key_home = 0x47,
    key_end = 0x4F,
    key_space = 0x20,
};

const std::vector<std::string>& help_lines() {
    static const std::vector<std::string> lines = {
        "MENU HELP",
        [] {
            std::string rule;
            // The rule is 58 horizontal frame characters, the widest line the left box style shows
            // uncut after its one leading blank.
            for (int i = 0; i < 58; ++i) rule += platform::box_chars.horizontal;
            return rule;
        }(),
        "Arrow Keys: Navigate Up/Down or Forward/Back pages",
        "Page Up/Down: Up or down a page",
        "Home/End: First/Last Entry",
        "Escape: Backs up or Quits",
        "Enter/Space: Select option",
    };
    return lines;
}

bool is_heading(const menu_item& row) {
    return row.value.empty();
}

// The state of one show_menu call.
struct Menu {
    const std::vector<std::string>& info_lines;
    const std::vector<menu_item>& rows;
    const std::vector<std::string>& title_lines;
    int page_size;
    int last;
    int selection = 0;
    bool help_shown = false;

    // With a heading at row 0, row 1 is the first selectable row, which the up and down
    // wrap-arounds rely on.
    bool heading_first() const { return is_heading(rows[0]); }

    void draw_page();
    // Clamps the selection and steps off a heading in the direction of the move.
    void settle(int old);
};

void Menu::draw_page() {
    platform::clear_screen();
    if (!title_lines.empty()) print_box(title_lines, box_centered, true, true);
    print_ruled_lines(info_lines, '-');
    // The page shown is the one containing the selection: page size 20 and selection 20 give page
    // 1, starting at row 20.
    const int page = selection / page_size;
    const int first = page * page_size;
    const int end = std::min(last + 1, first + page_size);
    // A drawing clears the screen and the help box with it, so the help may be shown again on the
    // new page.
    help_shown = false;
    if (page > 0) write_line("[PREVIOUS PAGE]");
    for (int i = first; i < end; ++i) {
        const menu_item& row = rows[static_cast<std::size_t>(i)];
        if (is_heading(row)) {
            write_line();
            if (!row.label.empty()) write_line(" " + row.label);
        } else if (i == selection) {
            write_line("> " + row.label + " < ");
        } else {
            write_line("  " + row.label);
        }
    }
    // end <= last means rows remain after this page.
    if (end <= last) write_line("[NEXT PAGE]");
    write_line();
}

void Menu::settle(int old) {
    // Page moves can push the selection below 0 or past last; clamping first brings it back into
    // the list before the heading check.
    selection = std::clamp(selection, 0, last);
    if (!is_heading(rows[static_cast<std::size_t>(selection)])) return;
    // With a heading at row 0 nothing above is selectable, so the selection goes to row 1 whatever
    // the direction: page up from row 2 with page size 4 gives -2, then 0, then 1.
    if (selection == 0) {
        selection = 1;
    } else if (selection > old) {
        ++selection;
    } else if (selection < old) {
        --selection;
    }
    // A heading at the end or two headings in a row would leave the selection on a heading
    // or past the list; no caller builds such a list, but never leave the list.
    selection = std::clamp(selection, 0, last);
}

}  // namespace

std::string show_menu(const std::vector<std::string>& info_lines, const std::vector<menu_item>& rows,
                      const std::vector<std::string>& title_lines, int start_index, int page_size) {
    // An empty list has no row to select, so it returns at once without drawing.
    if (rows.empty()) return "back";
    Menu menu{info_lines, rows, title_lines, page_size == 0 ? num_menu_items : page_size,
              static_cast<int>(rows.size()) - 1};
    // A page size of zero or below, from the caller or from num_menu_items, falls back to 20.
    if (menu.page_size <= 0) menu.page_size = 20;
    const bool has_back =
        std::any_of(rows.begin(), rows.end(), [](const menu_item& r) { return r.value == "back"; });

    menu.selection = start_index;
    // A start on a heading moves one row down before the clamp, so start 0 over a heading selects
    // row 1, and start 42 in ten rows ends on row 9.
    if (start_index >= 0 && start_index <= menu.last &&
        is_heading(rows[static_cast<std::size_t>(start_index)])) {
        ++menu.selection;
    }
    menu.selection = std::clamp(menu.selection, 0, menu.last);
    menu.draw_page();

    for (;;) {
        const int key = platform::read_key();
        const int old = menu.selection;
        int& sel = menu.selection;
        switch (key) {
            // The extended-key prefix code is skipped without settling or redrawing; the next read
            // gives the code that is acted on.
            case platform::key_extended:
                continue;
            case key_up:
                // Up on the first selectable row wraps to the last row.
                if (sel == 0)
                    sel = menu.last;
                else if (sel == 1 && menu.heading_first())
                    sel = menu.last;
                else
                    --sel;
                break;
            case key_down:
                // Down on the last row wraps to the first selectable row.
                if (sel == menu.last)
                    sel = menu.heading_first() ? 1 : 0;
                else
                    ++sel;
                break;
            case key_page_up:
            case key_left:
                // Page moves step a whole page and may leave the list; settle clamps them, so page
                // down on the last page lands on the last row.
                sel -= menu.page_size;
                break;
            case key_page_down:
            case key_right:
                sel += menu.page_size;
                break;
            case key_home:
                sel = 0;
                break;
            case key_end:
                sel = menu.last;
                break;
            case platform::key_enter:
            case key_space:
                // Recorded only on a choice; Escape leaves the earlier value in place.
                last_menu_selection = sel;
                return rows[static_cast<std::size_t>(sel)].value;
            case platform::key_escape:
                return has_back ? "back" : "quit";
            default:
                // The help box is written below the current page without a redraw; help_shown
                // stops it repeating until the next drawing resets the flag.
                if (!menu.help_shown) {
                    write_line();
                    print_box(help_lines(), box_left, true, true);
                    menu.help_shown = true;
                }
                break;
        }
        menu.settle(old);
        // Keys that leave the selection unchanged, such as Home on row 0 or an unknown key, do not
        // redraw.
        if (menu.selection != old) menu.draw_page();
    }
}

}  // namespace console_kit
