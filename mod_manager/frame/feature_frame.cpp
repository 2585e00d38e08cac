/*
 * Screens that the features share, each of which ends by throwing FeatureEnded or ProgramExit
 * instead of returning. A feature that calls one of them stops there, and control passes to
 * whatever catches the exception.
 */
#include "mod_manager/frame/feature_frame.h"

#include "console_kit/console_text.h"
#include "console_kit/key_wait.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {

using console_kit::print_box;
using console_kit::print_ruled_lines;
using console_kit::wait_for_key;
using console_kit::write_line;

void show_feature_title(const std::string& title) {
    platform::clear_screen();
    print_box({title}, console_kit::box_centered, true, true);
}

void show_lines_and_return(const std::vector<std::string>& lines) {
    print_ruled_lines(lines, 0);
    write_line();
    wait_for_key(10);
    throw FeatureEnded{};
}

void show_message_screen(const std::string& title, const std::vector<std::string>& lines) {
    show_feature_title(title);
    show_lines_and_return(lines);
}

void finish_feature() {
    write_line(" ... DONE ... ");
    wait_for_key(5);
    throw FeatureEnded{};
}

void exit_screen(const std::vector<std::string>& errors) {
    if (!errors.empty()) {
        platform::set_colour("4f");
        print_ruled_lines(errors, '*');
    }
    print_box({product_line, "Thank you for modding with the TAVROC Mod Manager!",
               "Questions and bug reports: see the README in its folder."},
              console_kit::box_centered, true, true);
    // When errors are shown, the wait is 99 instead of 5, so that they can be read.
    wait_for_key(errors.empty() ? 5 : 99);
    // The exit code is 1 whether or not there were errors.
    throw ProgramExit{1};
}

}  // namespace mod_manager
