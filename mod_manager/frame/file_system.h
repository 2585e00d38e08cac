// File-system questions the mod manager asks of UTF-8 paths; a path that cannot be examined
// counts as missing.
#pragma once

#include <string>

namespace mod_manager {

bool path_exists(const std::string& path);
bool folder_exists(const std::string& path);

}  // namespace mod_manager
