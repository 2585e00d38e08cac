// Readable labels for archives, folders and songs, from the alias file in the tools folder.
#pragma once

#include <string>

namespace mod_manager {

// Fills file_name_catalogue from the alias file; a missing file leaves it empty.
void load_file_names();

// name + " : " + its description when the catalogue knows the file name, else name.
std::string describe_file(const std::string& name);

}  // namespace mod_manager
