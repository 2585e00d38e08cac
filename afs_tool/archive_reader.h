// Checking a whole "bin" file in memory before anything of it is written out: the magic, the
// kind, the member table and every member's place. Damaged tables are reported, never followed
// outside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "afs_tool/ibis_format.h"
#include "afs_tool/messages.h"

namespace afs {

// Archives of more members cannot be named with three digits ("F1000" would be read back as
// member 100), so they are refused before anything is written.
inline constexpr std::size_t extract_member_limit = 1000;

struct ArchiveContents {
    message_list errors;                  // empty when the archive can be unpacked
    std::string archive_name;             // "TAVROS2" when "AFS" stands at offset 64
    std::span<const std::uint8_t> data;   // the bytes from the base on
    std::vector<MemberLocation> members;  // each one inside data
};

// file: the whole file; archive_name: from the file's name (archive_name_of_file); source: the
// path as given, for the messages.
ArchiveContents read_archive(std::span<const std::uint8_t> file, std::string archive_name,
                             std::string_view source);

}  // namespace afs
