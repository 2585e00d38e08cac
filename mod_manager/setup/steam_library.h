// Where Steam on Linux records an installed game: the key-value text of its library list
// ("steamapps/libraryfolders.vdf" under the Steam folder) and of each game's app manifest
// ("steamapps/appmanifest_<app>.acf" in the library that holds it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mod_manager {

// One pair of the key-value text: a key with a text value, or a key with a block of pairs.
struct KeyValue {
    std::string key;
    std::string value;
    std::vector<KeyValue> children;
    bool is_block = false;

    // The first pair of the block with the key, in any letter case; nullptr when there is none.
    const KeyValue* find(std::string_view wanted) const;
};

// The pairs of a text: quoted or bare keys and values, "\\" escapes inside quotes, blocks in
// braces, "//" comments. Reading stops at the first damage and keeps what was read before it;
// blocks nest at most 32 deep.
std::vector<KeyValue> parse_key_values(std::string_view text);

// The library folders that "libraryfolders.vdf" lists, in its order; both the form with a block
// per library ("path" inside) and the older form with the path as the value are read.
std::vector<std::string> library_paths(std::string_view library_folders_text);

// The "installdir" of an app manifest, when it is a plain folder name (no separator, not "." or
// ".."); "" otherwise.
std::string manifest_install_folder(std::string_view manifest_text);

// Every folder that the Steam folders below home record for the app, in search order:
// "~/.steam/steam", then "~/.local/share/Steam"; in each, the Steam folder itself and then the
// libraries it lists. A folder is named once.
std::vector<std::string> steam_install_folders(const std::string& home, const std::string& app_id);

}  // namespace mod_manager
