// What the ARC extraction and rebuild features share: the lists they offer, the log of the ARC
// tool, the check that a file is a whole "bin" file, and file operations that end the
// feature with a message when the file system refuses them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console_kit/menu.h"

namespace mod_manager {

// The ".arc" files of a folder (one level): those the catalogue describes first, then the rest.
std::vector<console_kit::menu_item> list_arc_files(const std::string& folder);

// The folders of a folder (one level), labelled with the catalogue's text for name + ".arc";
// the folders "NAME (kept from the rebuild)" that earlier versions kept files in are left out.
std::vector<console_kit::menu_item> list_extracted_folders(const std::string& folder);

// The entries of a folder (one level) in listing order, as they stand when it is called; a
// folder that cannot be read gives the entries read so far.
std::vector<std::filesystem::directory_entry> folder_entries(const std::string& folder);

// The bytes of a file; none when it cannot be read.
std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path);

// The ARC tool's log in the working folder.
std::string log_file_path();

// The file name after the last separator, and that name up to its last ".".
std::string file_name_of(const std::string& path);
std::string stem_of(const std::string& file_name);

// True when the file reads as a whole IBIS or IBIS+AFS archive.
bool is_whole_bin_file(const std::string& bin_file);

// True when anything stands at the path, a broken link included; a path that cannot be examined
// counts as taken.
bool is_taken(const std::filesystem::path& path);

// The wanted path when nothing stands there, else the first free one with " (2)", " (3)", ...
// before its extension.
std::filesystem::path free_place(const std::filesystem::path& wanted);

// Removal of a file, of a folder with everything in it, and renaming, that add a line for the
// user when they fail, and go on; nothing to remove is no failure. What is renamed carries the
// hidden attribute on Windows exactly when its new name begins with ".".
bool remove_noting(const std::string& path, std::vector<std::string>& problems);
void remove_folder_noting(const std::string& path, std::vector<std::string>& problems);
bool rename_noting(const std::string& from, const std::string& to, std::vector<std::string>& problems);

// Removal and renaming that end the running feature, naming the path, when they fail.
void remove_file_or_end(const std::string& path);
void remove_folder_or_end(const std::string& path);
void rename_or_end(const std::string& from, const std::string& to);

}  // namespace mod_manager
