// Reading back what the ARC tool wrote: a rebuilt archive against the file-order text it was
// packed from, and an extraction folder against the file-order text written beside it.
#pragma once

#include <string>

namespace mod_manager {

// Empty when the archive is a little-endian pc archive whose entry table reads back, whose
// entries' stored bytes all lie inside the file, and which holds an entry for every line of the
// file-order text; otherwise what is wrong, in a line for the user.
std::string rebuilt_archive_problem(const std::string& archive, const std::string& file_order_text);

// Empty when the extraction folder and its file-order text exist and every path the text lists
// stands in the folder: a file of the size its entry in the archive unpacks to, or a member
// folder left in a "bin" file's place. Otherwise what is wrong, in a line for the user.
std::string extraction_problem(const std::string& archive, const std::string& folder,
                               const std::string& file_order_text);

}  // namespace mod_manager
