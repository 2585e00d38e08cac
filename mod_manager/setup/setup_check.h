// The tool files the mod manager needs, and its work folders with their marker files.
#pragma once

#include <string>
#include <vector>

namespace mod_manager {

// The files that must be in the tools folder, in the order they are checked.
std::vector<std::string> required_files();

// Ends the program on the first missing required file; sets ffmpeg_found; creates the work
// folders and their ".info" markers.
void check_setup();

// Returns only when the folder exists (creating it and its parents); otherwise ends the program.
void ensure_folder(const std::string& folder);

}  // namespace mod_manager
