// Reading text files the way the Windows build reads them in text mode.
#pragma once

#include <istream>
#include <string>

namespace mod_manager {

// One line without its line end; a "\r" before the "\n" is dropped too, so a file written on
// Windows reads the same everywhere.
inline bool read_text_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace mod_manager
