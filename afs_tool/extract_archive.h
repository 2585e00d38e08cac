// Unpacking one IBIS or IBIS+AFS archive into a folder of member files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "afs_tool/alias_file.h"
#include "afs_tool/messages.h"

namespace afs {

struct ExtractResult {
    message_list errors;  // empty on success
    std::size_t written = 0;
};

// The archive name that selects the aliases and the kind: the text before the first "." of the
// source's file name, upper-cased; "TAVROS2" when the file name holds no ".".
std::string archive_name_of_file(std::string_view source);

// The output folder when no target is given: the source's absolute path followed by ".dir".
std::string default_output_folder(std::string_view source);

// Creates folder/name (replacing a file of that name once the new one is whole) holding the
// member's bytes; false when the file cannot be created or written, which leaves no new file and
// an old one as it was, or when name is not one plain file name (is_safe_member_name), so that
// nothing is ever written outside the folder.
bool write_member(std::span<const std::uint8_t> bytes, const std::string& folder, const std::string& name);

// Unpacks source into target (the default output folder when target is empty), printing the
// progress lines. Stops at the first failure; members written before it stay.
ExtractResult extract_archive(const std::string& source, const std::string& target,
                              const AliasCatalogue& catalogue);

}  // namespace afs
