/*
 * Works out where the game is installed and stores it in app.steam_path and app.steam_path_found.
 * A folder counts only if it holds both the game executable and "nativeDX11x64". The configured
 * steam_path is tried first. After that comes the folder Steam records: the uninstall registry key
 * on Windows, otherwise the app manifests of the Steam libraries below $HOME. When nothing
 * qualifies, the app state is left untouched.
 */
#include "mod_manager/setup/game_folder.h"

#include <cstdlib>

#include "console_kit/console_text.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/setup/steam_library.h"
#include "platform/platform.h"

namespace mod_manager {

bool is_game_folder(const std::string& folder) {
    // An empty folder is refused, because joining it with the separator would test files at the
    // file system root.
    if (folder.empty()) return false;
    return path_exists(folder + sep + game_exe) && path_exists(folder + sep + "nativeDX11x64");
}

// Turns the platform status into a bool and writes one error line for each kind of failure. The
// result only holds a value when the function returns true.
bool read_registry_string(const std::string& subkey, const std::string& value_name, std::string& result) {
    switch (platform::read_registry_string(subkey, value_name, result)) {
        case platform::RegistryStatus::ok:
            return true;
        case platform::RegistryStatus::open_failed:
            console_kit::write_error_line("Failed to open registry key.");
            return false;
        case platform::RegistryStatus::read_failed:
            console_kit::write_error_line("Failed to read registry value.");
            return false;
        case platform::RegistryStatus::not_a_string:
            console_kit::write_error_line("Invalid value type (not a string).");
            return false;
    }
    // Reached only for a status value outside the enumerators listed above.
    return false;
}

namespace {

// The install folder that Steam records: on Windows in the uninstall key of the registry, on
// Linux in the app manifest of the Steam library that holds the game. "" when there is none.
std::string recorded_install_folder() {
    // On Windows the registry value is checked with is_game_folder, so a recorded folder that no
    // longer holds the game gives "". The code below is used on other platforms.
    if constexpr (platform::is_windows) {
        std::string installed;
        read_registry_string(
            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App " + steam_app_id,
            "InstallLocation", installed);
        return is_game_folder(installed) ? installed : "";
    }
    // When HOME is unset, "" is passed on, which yields no candidates and leads to the error line
    // below.
    const char* home = std::getenv("HOME");
    for (const std::string& folder : steam_install_folders(home ? home : "", steam_app_id)) {
        // The first candidate, in library order, that really holds the game wins.
        if (is_game_folder(folder)) return folder;
    }
    console_kit::write_error_line("Failed to find the game in Steam's library folders.");
    return "";
}

}  // namespace

void detect_game_folder() {
    const std::string configured = app.config_values["steam_path"];
    if (is_game_folder(configured)) {
        app.steam_path = configured;
        app.steam_path_found = true;
        return;
    }
    const std::string installed = recorded_install_folder();
    // When no folder is found, steam_path and steam_path_found keep the values they already had.
    if (!installed.empty()) {
        app.steam_path = installed;
        app.steam_path_found = true;
    }
}

}  // namespace mod_manager
