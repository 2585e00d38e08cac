/*
 * Matches the files of a member folder against the members of a bin file that is read whole when
 * the object is made. number_in_archive gives the tool's member number from an entry's upper-cased
 * file name. holds compares one file's bytes with the member of that number, and built_from
 * requires each member to be matched exactly once. member_numbers_in applies the same numbering
 * without a bin file, and tool_aliases loads the alias catalogue they share.
 */
#include "mod_manager/archives/bin_members.h"

#include <algorithm>

#include "afs_tool/create_archive.h"
#include "afs_tool/ibis_format.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

// bytes_ is declared before contents_, so it is filled before read_archive reads it; aliases_ is a
// reference, so the catalogue must outlive the object.
BinMembers::BinMembers(const std::string& bin_file, const std::string& folder_name,
                       const afs::AliasCatalogue& aliases)
    : bytes_(read_whole_file(platform::to_path(bin_file))),
      contents_(afs::read_archive(bytes_, "CHECK", bin_file)),
      archive_name_(afs::archive_name_of_folder(folder_name)),
      aliases_(aliases) {}

namespace {

std::optional<std::int32_t> number_in_archive(const fs::path& entry, const std::string& archive_name,
                                              const afs::AliasCatalogue& aliases) {
    // With no archive name no entry gets a number.
    if (archive_name.empty()) return std::nullopt;
    const std::string name = afs::to_upper_ascii(platform::from_path(entry.filename()));
    return afs::member_number_of(name, archive_name, aliases);
}

}  // namespace

std::optional<std::int32_t> BinMembers::number_of(const fs::path& entry) const {
    return number_in_archive(entry, archive_name_, aliases_);
}

bool BinMembers::holds(const fs::path& entry) const {
    std::error_code error;
    if (!readable() || !fs::is_regular_file(entry, error)) return false;
    const std::optional<std::int32_t> number = number_of(entry);
    // A number past the bin file's members is not held, as for "F010" in a bin of five members.
    if (!number || *number < 0 || static_cast<std::size_t>(*number) >= contents_.members.size()) return false;
    const std::span<const std::uint8_t> member =
        afs::member_bytes(contents_.data, contents_.members[static_cast<std::size_t>(*number)]);
    const std::vector<std::uint8_t> file = read_whole_file(entry);
    // The four-iterator std::equal also needs equal lengths, so a file that is only the member's
    // start is not held.
    return std::equal(file.begin(), file.end(), member.begin(), member.end());
}

bool BinMembers::built_from(const std::string& folder) const {
    if (!readable()) return false;
    std::vector<bool> seen(contents_.members.size(), false);
    for (const fs::directory_entry& entry : folder_entries(folder)) {
        const std::optional<std::int32_t> number = number_of(entry.path());
        if (!number) continue;
        // holds checks the range first, so seen is never indexed past its size; two files of one
        // number, such as "F001" and an alias of member 1, fail.
        if (!holds(entry.path()) || seen[static_cast<std::size_t>(*number)]) return false;
        seen[static_cast<std::size_t>(*number)] = true;
    }
    // A member with no file in the folder leaves false, so the bin file was not built from that
    // folder.
    return std::all_of(seen.begin(), seen.end(), [](bool member_seen) { return member_seen; });
}

std::set<std::int32_t> member_numbers_in(const std::string& folder, const afs::AliasCatalogue& aliases) {
    const std::string archive_name = afs::archive_name_of_folder(folder);
    std::set<std::int32_t> numbers;
    for (const fs::directory_entry& entry : folder_entries(folder)) {
        if (const auto number = number_in_archive(entry.path(), archive_name, aliases))
            numbers.insert(*number);
    }
    return numbers;
}

afs::AliasCatalogue tool_aliases() {
    afs::AliasCatalogue aliases;
    afs::load_alias_file(aliases);  // a file that cannot be read names no member, as for the tool
    return aliases;
}

}  // namespace mod_manager
