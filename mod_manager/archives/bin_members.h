// Which files of a member folder a "bin" file holds. A file is a member by its name, as the
// AFS/IBIS tool numbers the files of a folder it packs ("F" and three digits, or an alias of the
// archive that the folder's name gives), and the bin file holds it when its member of that number
// has the file's bytes. Everything else in a member folder (copies, notes, sub-folders) is the
// player's and is in no bin file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "afs_tool/alias_file.h"
#include "afs_tool/archive_reader.h"

namespace mod_manager {

class BinMembers {
  public:
    // Reads the bin file whole. The archive name comes from the folder's name (its text before
    // the first "."), as the tool takes it when it packs that folder.
    BinMembers(const std::string& bin_file, const std::string& folder_name,
               const afs::AliasCatalogue& aliases);

    // True when the bin file reads as a whole IBIS or IBIS+AFS archive.
    bool readable() const { return contents_.errors.empty(); }

    // True when the folder entry is a regular file that the bin file holds: a member by its name,
    // of the same bytes as the bin file's member of that number.
    bool holds(const std::filesystem::path& entry) const;

    // True when the folder's numbered entries are the bin file's members, each of them once and
    // of the same bytes: the bin file was built whole from the folder.
    bool built_from(const std::string& folder) const;

  private:
    std::optional<std::int32_t> number_of(const std::filesystem::path& entry) const;

    std::vector<std::uint8_t> bytes_;
    afs::ArchiveContents contents_;
    std::string archive_name_;
    const afs::AliasCatalogue& aliases_;
};

// The member numbers that the AFS/IBIS tool gives the folder's entries when it packs the folder
// (the archive name taken from the folder's name); entries without a number are left out.
std::set<std::int32_t> member_numbers_in(const std::string& folder, const afs::AliasCatalogue& aliases);

// The alias file as the AFS/IBIS tool finds it when the manager starts it.
afs::AliasCatalogue tool_aliases();

}  // namespace mod_manager
