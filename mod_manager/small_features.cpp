// The two features that live beside the main menu: the placeholder for managing installed
// archives, and starting the game.
#include "console_kit/console_text.h"
#include "console_kit/key_wait.h"
#include "mod_manager/feature_frame.h"
#include "mod_manager/features.h"
#include "mod_manager/file_system.h"
#include "mod_manager/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {

void manage_mods_arc() {
    show_message_screen("MANAGE INSTALLED ARC",
                        {"You don't have an install MOD.ARC file!", "I haven't build that part yet!"});
}

void run_game() {
    const std::string path = app.steam_path + sep + game_exe;
    if (!path_exists(path)) show_lines_and_return({"Unable to locate you game exe!", path});
    console_kit::write_line(" ... STARTING " + game_exe + " ...");
    platform::run_child({path});
    finish_feature();
}

}  // namespace mod_manager
