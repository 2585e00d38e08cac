// The main menu and the loop that shows it again after every feature.
#pragma once

#include <string>
#include <vector>

#include "console_kit/menu.h"

namespace mod_manager {

// The rows for the state found at start-up and the folders as they are now.
std::vector<console_kit::menu_item> main_menu_rows();
std::vector<std::string> main_menu_title();

// Shows the main menu once and runs the chosen feature until it ends.
void main_menu();

}  // namespace mod_manager
