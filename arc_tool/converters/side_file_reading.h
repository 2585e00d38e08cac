// What a converter says about a side file that is there but could not be read whole.
#pragma once

#include <string>

// The line that names the cause: "Error: Not enough memory to read <path>.\n" when the file is
// larger than the memory the program can get, else "Error: Couldn't read <path>.\n". Empty for a
// file that is not there, which each converter reports in its own words or not at all.
std::string SideFileReadFailure(const std::string& path);
