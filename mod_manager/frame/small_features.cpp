// The two features that live beside the main menu: the placeholder for managing installed
// archives, and starting the game.
#include <fstream>

#include "console_kit/console_text.h"
#include "console_kit/key_wait.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {

namespace {

// A Windows program begins with "MZ".
bool is_windows_program(const std::string& path) {
    std::ifstream file(platform::to_path(path), std::ios::binary);
    char magic[2] = {};
    return file.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

void manage_mods_arc() {
    show_message_screen("MANAGE INSTALLED ARC",
                        {"You don't have an install MOD.ARC file!", "I haven't build that part yet!"});
}

void run_game() {
    const std::string path = app.steam_path + sep + game_exe;
    if (!path_exists(path)) show_lines_and_return({"Unable to locate you game exe!", path});
    console_kit::write_line(" ... STARTING " + game_exe + " ...");
    // Linux runs a Windows game through the Steam client, which starts it as it would from its
    // library (with its compatibility layer); anything Linux runs itself starts directly.
    if (!platform::is_windows && is_windows_program(path)) {
        if (!platform::run_child({"steam", "-applaunch", steam_app_id}).started) {
            show_lines_and_return({"ERROR: Unable to start the game through Steam:",
                                   "the Steam client \"steam\" is not on the PATH."});
        }
    } else if (!platform::run_child({path}).started) {
        show_lines_and_return({"ERROR: Unable to start the game:", path});
    }
    finish_feature();
}

}  // namespace mod_manager
