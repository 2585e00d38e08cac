// Building one IBIS or IBIS+AFS archive from a folder of member files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "afs_tool/alias_file.h"
#include "afs_tool/messages.h"

namespace afs {

// The text before the first "." of the folder's name (the last component of the path as
// given), upper-cased; empty when the name holds no "." or starts with one, or the path ends
// with a separator.
std::string archive_name_of_folder(std::string_view source);

// Where the archive goes: the target when there is one, else the source with its last
// component cut before its first ".dir", followed by ".new" when that path already exists.
std::string output_path_for(std::string_view source, std::string_view target);

// A number as the alias file writes it: blanks, an optional sign, decimal digits up to the
// first other character. Nothing when there are no digits or the value leaves 32 bits.
std::optional<std::int32_t> parse_alias_number(std::string_view text);

// The member number of a folder entry (its name upper-cased): "F" and three digits, or the
// archive's alias for the name's text before its first "."; nothing for any other entry.
std::optional<std::int32_t> member_number_of(std::string_view upper_name, std::string_view archive,
                                             const AliasCatalogue& catalogue);

// Builds the folder source into an archive, printing the progress line; the lines of the first
// failure, or an empty list.
message_list create_archive(const std::string& source, const std::string& target,
                            const AliasCatalogue& catalogue);

}  // namespace afs
