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

// How the file's text was stored, so that the rewrite stores it the same way and the editor that
// wrote it shows it as before.
struct ConfigForm {
    bool byte_order_mark = false;  // began with UTF-8's byte-order mark
    bool ansi_code_page = false;   // on Windows: not UTF-8, so read and written in the ANSI code page
    bool unreadable = false;       // there but not read (held by another program, say): not rewritten
};

// The settings of the file; every key of the comment map but the empty one is present. form
// tells how the file was stored (UTF-8 without a mark when it cannot be read), and whether a file
// that is there could not be read, so that the rewrite leaves it as it was.
ConfigValues read_config(const std::string& file_name, const ConfigComments& comments, ConfigForm& form);
ConfigValues read_config(const std::string& file_name, const ConfigComments& comments);

// Rewrites the file in the given form: header, then each key in sorted order with its comment
// lines. The new text goes to a new file beside it that takes its place once whole; when that
// fails, the file stays as it was and the cause is written to the error stream. A file that the
// form says could not be read is left as it is.
void write_config(const std::string& file_name, const ConfigValues& values, const ConfigComments& comments,
                  const ConfigForm& form = {});

// Without leading and trailing blanks (the space character only).
std::string trim(const std::string& text);

// The page size a num_menu_items value gives: a number above 9 read as a leading integer, else 20.
int page_size_setting(const std::string& value);

}  // namespace mod_manager
