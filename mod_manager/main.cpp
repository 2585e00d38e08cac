// tavrocModManager: start-up, then the main menu until the exit screen ends the program.
#include "console_kit/menu.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/main_menu.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/setup/file_name_catalogue.h"
#include "mod_manager/setup/game_folder.h"
#include "mod_manager/setup/settings_file.h"
#include "mod_manager/setup/setup_check.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

[[noreturn]] void run() {
    platform::set_title(product_line);
    platform::set_colour("1f");

    const ConfigComments comments = config_comments();
    ConfigForm form;
    app.config_values = read_config(config_ini, comments, form);
    write_config(config_ini, app.config_values, comments, form);
    // The page size the menus use comes from the config value just read and written back.
    console_kit::num_menu_items = page_size_setting(app.config_values["num_menu_items"]);

    detect_game_folder();
    // The colour set before shows whether the game folder was found.
    platform::set_colour(app.steam_path_found ? "1f" : "2f");

    check_setup();
    load_file_names();

    // main_menu returns after each feature, so the menu opens again; only ProgramExit leaves this
    // loop.
    for (;;) main_menu();
}

}  // namespace
}  // namespace mod_manager

int main() {
    try {
        mod_manager::run();
    } catch (const mod_manager::ProgramExit& exit) {
        // The code that ProgramExit carries becomes the process exit status.
        return exit.code;
    }
}
