// Finding the game's install folder: the configured one, else the one Steam records.
#pragma once

#include <string>

namespace mod_manager {

// The folder holds the game's executable and "nativeDX11x64".
bool is_game_folder(const std::string& folder);

// Reads a string value below HKEY_LOCAL_MACHINE (64-bit view); reports failures on the error stream.
bool read_registry_string(const std::string& subkey, const std::string& value_name, std::string& result);

// Sets steam_path and steam_path_found from the configured folder, else from the folder Steam
// records: the registry on Windows, the Steam libraries below $HOME on Linux.
void detect_game_folder();

}  // namespace mod_manager
