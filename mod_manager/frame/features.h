// The features behind the main menu's rows.
#pragma once

#include <string>

namespace mod_manager {

void extract_arc(const std::string& arc_folder, const std::string& source_kind);
void rebuild_arc();
void convert_music(const std::string& folder);
void convert_dc_mix(const std::string& folder);
void copy_converted_music(const std::string& folder);
void copy_random_music();
void create_mod();
void create_backup();
void restore_backup();
void manage_mods_arc();
void run_game();

// Not offered in a menu: unpacks the whole backup into "extract_all" and lists it in "output.json".
void extract_all_arc();

}  // namespace mod_manager
