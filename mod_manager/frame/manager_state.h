// The mod manager's fixed names and its program-wide values.
#pragma once

#include <map>
#include <string>

#include "platform/platform.h"

namespace mod_manager {

inline const std::string sep(1, platform::path_separator);

inline const std::string product_line = "TAVRO COLLECTION MOD MANAGER v0.6.5.1";

// Folders and files relative to the working folder; folder names end with a separator.
inline const std::string tools_folder = "tools" + sep;
inline const std::string file_names_cfg = tools_folder + "tavroc_file_names.cfg";
inline const std::string arc_tool_exe = tools_folder + "tessary" + std::string(platform::exe_suffix);
inline const std::string archive_tool_exe =
    tools_folder + "tavrocArchiveTool" + std::string(platform::exe_suffix);
inline const std::string ffmpeg_exe = tools_folder + "ffmpeg" + std::string(platform::exe_suffix);
inline const std::string sevenzip_exe = tools_folder + "7za" + std::string(platform::exe_suffix);
inline const std::string sevenzip_dll = tools_folder + "7za.dll";
inline const std::string files_json = tools_folder + "tavroc_files.json";
inline const std::string mods_folder = "mods" + sep;
inline const std::string extract_folder = "extract" + sep;
// What a rebuild finds in member folders beside their members, kept beside "extract" so that
// the rebuild's folder list never offers it.
inline const std::string kept_from_rebuild_folder = "kept_from_rebuild" + sep;
inline const std::string music_folder = "music" + sep;
inline const std::string backup_folder = "backup" + sep;
inline const std::string ogg_music_folder = "ogg_music" + sep;
inline const std::string random_music_folder = ogg_music_folder + "_random" + sep;
inline const std::string game_exe = "BrimselVsArdanexArenaAnthology.exe";
inline const std::string config_ini = "config.ini";
// The game's app number in Steam: its uninstall key, its app manifest, its launch option.
inline const std::string steam_app_id = "5170462";

// Values filled at start-up and only read afterwards.
struct ManagerState {
    std::string steam_path;  // the game's install folder, "" until found
    bool steam_path_found = false;
    bool ffmpeg_found = false;
    int main_menu_selection = 0;
    std::map<std::string, std::string> config_values;
    std::map<std::string, std::string> file_name_catalogue;
    std::map<std::string, int> name_counters;
};

extern ManagerState app;

// Game paths below the game folder.
std::string game_arc_folder();    // <game>\nativeDX11x64\arc\pc
std::string game_sound_folder();  // <game>\nativeDX11x64\sound

}  // namespace mod_manager
