/*
 * Defines the one shared ManagerState and builds the game's folders from its steam_path, joined
 * with the platform's separator.
 */
#include "mod_manager/frame/manager_state.h"

namespace mod_manager {

ManagerState app;

std::string game_arc_folder() {
    return app.steam_path + sep + "nativeDX11x64" + sep + "arc" + sep + "pc";
}

std::string game_sound_folder() {
    return app.steam_path + sep + "nativeDX11x64" + sep + "sound";
}

}  // namespace mod_manager
