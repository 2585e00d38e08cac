// The mod package: the files of "MOD_FOLDER" placed at their paths in the game, with a
// description "tavrocmm.json", zipped by 7-Zip into "mods\<author> - <name>.MOD".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mod_manager/frame/manager_state.h"

namespace mod_manager {

inline const std::string mod_source_folder = "MOD_FOLDER";
inline const std::string mod_temp_folder = "modtmpfolder" + sep;
inline const std::string mod_description_file = "tavrocmm.json";
inline const std::string mod_date = "Oct 17 2024";

// One file of the mod and the path (game-relative, "\" between components) it is packed at.
struct mod_file {
    std::string file_name;
    std::string target;
};

// The member names of the file list's top level in order (an array's indexes in decimal,
// nothing for any other value); nullopt when the file cannot be opened or holds no JSON value.
std::optional<std::vector<std::string>> read_game_file_keys(const std::string& file_list_path);

// True when the key names a file below the package's root: relative, with no ".." or empty
// component and no drive or stream colon. Keys that are not are never used as targets.
bool is_package_path(const std::string& key);

// The first usable key holding the file's name in any letter case, or the name itself.
mod_file place_mod_file(const std::string& file_name, const std::vector<std::string>& keys, bool& found);

// The files of the selection that would go to one path of the package, where it could hold only
// one of them: groups of two or more, each in selection order, the groups in the order of their
// first file. One path is one name as the file system takes it: the same key, and on Windows
// also two that differ only in letter case.
std::vector<std::vector<mod_file>> files_sharing_a_path(const std::vector<mod_file>& files);

// The text of "tavrocmm.json": indent 4, members sorted, CR LF, no final line break.
std::string mod_description_text(const std::string& author, const std::string& mod_name,
                                 const std::string& description, const std::vector<mod_file>& files);

// A text usable as a Windows file name: reserved and non-ASCII bytes become "_", and a
// device name gets "_" appended.
std::string safe_file_name(const std::string& text);

// The 7-Zip call that zips the temporary folder's contents into the package.
std::vector<std::string> zip_command(const std::string& package_file_name);

}  // namespace mod_manager
