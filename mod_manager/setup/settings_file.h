// config.ini: read at every start and written back at once with its fixed comment lines.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace mod_manager {

using ConfigComments = std::map<std::string, std::vector<std::string>>;
using ConfigValues = std::map<std::string, std::string>;

// The comment lines written above each key; the empty key holds the header.
ConfigComments config_comments();

// The settings of the file; every key of the comment map but the empty one is present.
ConfigValues read_config(const std::string& file_name, const ConfigComments& comments);

// Rewrites the file: header, then each key in sorted order with its comment lines.
void write_config(const std::string& file_name, const ConfigValues& values, const ConfigComments& comments);

// Without leading and trailing blanks (the space character only).
std::string trim(const std::string& text);

// The page size a num_menu_items value gives: a number above 9 read as a leading integer, else 20.
int page_size_setting(const std::string& value);

}  // namespace mod_manager
