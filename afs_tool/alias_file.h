// The alias file "tavroc_file_names.cfg": readable names for the numbered members of archives.
//
// Each line with "=" is upper-cased and split (a line in the ANSI code page taken as its UTF-8 on
// Windows, as the names of a folder listing are): "st01.005=Intro" names member 005 of archive
// ST01 "INTRO"; a line with no "." at all belongs to archive TAVROS2. The first "!!" of a name
// becomes a counter (00, 01, ... in hex) that runs on per template text through the whole file.
// Description lines ("st01.arc=First stage") are read by the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "afs_tool/messages.h"

namespace afs {

inline constexpr std::string_view alias_file_name = "tavroc_file_names.cfg";
inline constexpr std::string_view default_archive_name = "TAVROS2";

struct AliasCatalogue {
    std::map<std::string, std::string> number_to_name;  // "ST01.005" -> "INTRO" (later lines win)
    std::map<std::string, std::string> name_to_number;  // "ST01.INTRO" -> "005" (each key once)
    std::map<std::string, std::int32_t> name_counters;  // "STAGE!!" -> lines that used it so far
    std::string file;  // the alias file that was read, as the run names it; empty when none was
};

// Upper-cases the letters a to z only.
std::string to_upper_ascii(std::string_view text);

// Reads the text of an alias file into the catalogue. A name given twice for one archive stops
// the reading with the duplicate message (three lines); otherwise the result is empty.
message_list read_alias_text(std::string_view text, AliasCatalogue& catalogue);

// Finds the alias file in the working folder, else in "tools" beside it, and reads it. A file
// that is missing or cannot be opened gives no aliases and no message; one that is there but is
// no regular file (a pipe, a folder) gives no aliases and a line that says so.
message_list load_alias_file(AliasCatalogue& catalogue);

// The member's index with at least three digits ("007", "1234").
std::string member_number_text(std::size_t index);

// The file name of member index of the archive: its alias name, else "F" and its three-digit
// number, followed by ".BIN".
std::string member_file_name(const AliasCatalogue& catalogue, std::string_view archive, std::size_t index);

// True when the name is one plain file name: no folder separator, no drive or stream colon, no
// control character, not "." or "..", and no Windows device name (CON, NUL, COM1, ...). Alias
// names that fail it are never written.
bool is_safe_member_name(std::string_view name);

}  // namespace afs
