// The game file list format ("tavroc_files.json", "output.json"): the path of each file of a
// folder tree, relative to the folder, mapped to the file's MD5 digest and size; and the
// operations that compare folders with each other or with such a list.
//
// Relative paths are written the way the game file list writes them on every platform: their
// components joined by backslashes. Members are sorted by the bytes of their names.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mod_manager {

// A path relative to a listed folder in the file list's form: every "/" becomes "\".
std::string file_list_key(const std::string& relative_path);

// Writes the file list of the folder tree: indent 3, CR LF line ends, a final line break; a
// folder without regular files gives "null". An output file that cannot be created gets nothing.
void write_file_list(const std::string& folder, const std::string& output_file);

// Relative path (file list form) of each regular file of the tree to its digest text.
std::map<std::string, std::string> md5_map_of_folder(const std::string& folder);

// The paths of A that B lacks or that differ from B's, then the paths only B has.
std::vector<std::string> compare_folders(const std::string& folder_a, const std::string& folder_b);

using path_reasons = std::vector<std::pair<std::string, std::string>>;

// Each file of the folder that the list lacks ("Extra file") or whose size or digest differs
// ("File size mismatch", "MD5 mismatch"), then each listed file the folder lacks
// ("File missing in target folder").
path_reasons check_folder_against_list(const std::string& folder, const std::string& file_list_path);

// Each file below the folder text (which should end with a separator) that the list lacks
// ("extra file") or whose digest differs (" (modified)"), by its full path.
path_reasons find_modified_files(const std::string& folder, const std::string& file_list_path);

}  // namespace mod_manager
