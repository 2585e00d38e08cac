// What every feature of the mod manager shares: its title, its messages, its end, and the
// exit screen through which the program ends.
#pragma once

#include <string>
#include <vector>

namespace mod_manager {

// Thrown to end the running feature; the main loop catches it and shows the main menu.
struct FeatureEnded {};

// Thrown by exit_screen to end the program; main catches it and returns the code.
struct ProgramExit {
    int code;
};

// Clears the screen and draws the feature's title box.
void show_feature_title(const std::string& title);

// Prints the lines, waits up to 10 seconds for a key and ends the running feature.
[[noreturn]] void show_lines_and_return(const std::vector<std::string>& lines);

// Clears the screen, draws the title and ends the feature with the lines.
[[noreturn]] void show_message_screen(const std::string& title, const std::vector<std::string>& lines);

// Prints " ... DONE ... ", waits up to 5 seconds and ends the feature.
[[noreturn]] void finish_feature();

// The end screen: the errors (if any) on red, the banner, a wait; ends the program with code 1.
[[noreturn]] void exit_screen(const std::vector<std::string>& errors);

}  // namespace mod_manager
