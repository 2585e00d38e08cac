// The paged selection menu.
#pragma once

#include <string>
#include <vector>

namespace console_kit {

// One row: value is what show_menu returns, label what it shows. An empty value marks a
// heading (an empty line and the label) that cannot be selected.
struct menu_item {
    std::string value;
    std::string label;
};

// Page size used when a caller passes 0 (the mod manager's setting).
extern int num_menu_items;
// Index of the row last chosen with Enter or Space.
extern int last_menu_selection;

// Clears the console, draws the title box, the info lines and one page of rows, lets the user
// move with the keyboard and returns the chosen row's value, or on Escape "back" when a row
// has that value and "quit" otherwise.
std::string show_menu(const std::vector<std::string>& info_lines, const std::vector<menu_item>& rows,
                      const std::vector<std::string>& title_lines, int start_index, int page_size);

}  // namespace console_kit
