/*
 * Finds the member folders of a bin folder that are short of members. Each directory name gives a
 * bin entry key. On the first such folder, the entry tables of the readable archives are read
 * once. Every whole copy of that entry is then unpacked in memory to count its members. The
 * smallest count sets how many numbered members, from 0, the folder must hold. Each number the
 * folder lacks becomes a named line. Archives, entries or copies that cannot be read or do not
 * parse are passed over and not reported.
 */
#include "mod_manager/archives/game_bin_copies.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "afs_tool/archive_reader.h"
#include "afs_tool/create_archive.h"
#include "mod_manager/archives/arc_entry_table.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/archives/bin_members.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

// Members named in one line at most; the rest are counted.
constexpr std::size_t named_members = 10;

// An archive's entries by key; a later entry of a key stands for an earlier one, as the ARC tool
// extracts them.
struct ArchiveTable {
    std::string archive;
    std::map<std::string, ArcEntry> entries;
};

// An archive whose entry table cannot be read is dropped without a line, so there may be fewer
// tables than archives. The problem text is not used.
std::vector<ArchiveTable> read_tables(const std::vector<std::string>& archives) {
    std::vector<ArchiveTable> tables;
    for (const std::string& archive : archives) {
        std::string problem;
        const auto entries = read_entry_table(archive, problem);
        if (!entries) continue;
        ArchiveTable table{archive, {}};
        // Assigning by key lets a later entry of the same key overwrite an earlier one.
        for (const ArcEntry& entry : *entries) table.entries[entry_key(entry)] = entry;
        tables.push_back(std::move(table));
    }
    return tables;
}

// The key of the bin entry a member folder was unpacked from, as its file-order line gives it.
std::optional<std::string> bin_entry_key(const std::string& member_folder_name) {
    // Example: "stage01.ab12" gives "bin\stage01.AB12". A name with no dot, or with only a leading
    // dot such as a hidden folder's, gives none.
    const std::size_t dot = member_folder_name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return "bin\\" + member_folder_name.substr(0, dot) + "." +
           afs::to_upper_ascii(member_folder_name.substr(dot + 1));
}

struct FewestMembers {
    std::size_t count = 0;
    std::string archive;
};

// The fewest members that a whole copy of the bin entry holds, and the archive of that copy.
std::optional<FewestMembers> fewest_members(const std::vector<ArchiveTable>& tables, const std::string& key) {
    std::optional<FewestMembers> fewest;
    for (const ArchiveTable& table : tables) {
        const auto found = table.entries.find(key);
        if (found == table.entries.end()) continue;
        // Each copy is read into memory whole and parsed. A copy that fails to read, or parses
        // with any error, does not count as whole.
        const auto bytes = read_entry_bytes(table.archive, found->second);
        if (!bytes) continue;
        const afs::ArchiveContents contents = afs::read_archive(*bytes, "CHECK", key);
        if (!contents.errors.empty()) continue;
        // Strict less-than keeps the first archive on a tie.
        if (!fewest || contents.members.size() < fewest->count)
            fewest = FewestMembers{contents.members.size(), table.archive};
    }
    return fewest;
}

}  // namespace

std::vector<std::string> members_lacking(const std::string& bin_folder,
                                         const std::vector<std::string>& archives,
                                         const afs::AliasCatalogue& aliases) {
    std::vector<std::string> lines;
    std::vector<ArchiveTable> tables;
    bool tables_read = false;
    for (const fs::directory_entry& entry : folder_entries(bin_folder)) {
        std::error_code error;
        if (!entry.is_directory(error)) continue;
        const std::string name = platform::from_path(entry.path().filename());
        const std::optional<std::string> key = bin_entry_key(name);
        if (!key) continue;
        // Tables are read only once a folder yields a key, so a bin folder with no member folders
        // opens no archive.
        if (!tables_read) {
            tables = read_tables(archives);
            tables_read = true;
        }
        const std::optional<FewestMembers> fewest = fewest_members(tables, *key);
        if (!fewest) continue;
        const std::string member_folder = bin_folder + sep + name;
        const std::set<std::int32_t> present = member_numbers_in(member_folder, aliases);
        const std::string archive_name = afs::archive_name_of_folder(member_folder);
        std::vector<std::string> missing;
        // Only numbers below the fewest count are checked, so members beyond it are not looked at.
        // A folder lacking none gives no lines.
        for (std::size_t number = 0; number < fewest->count; ++number) {
            if (!present.contains(static_cast<std::int32_t>(number)))
                missing.push_back(afs::member_file_name(aliases, archive_name, number) + " (member " +
                                  std::to_string(number) + ")");
        }
        if (missing.empty()) continue;
        lines.push_back("ERROR: " + member_folder + " lacks " + std::to_string(missing.size()) + " of the " +
                        std::to_string(fewest->count) + " members of its bin file in " + fewest->archive +
                        ":");
        std::string named;
        // Example: with 13 missing, the first 10 are named and " and 3 more" is added.
        for (std::size_t i = 0; i < missing.size() && i < named_members; ++i)
            named += (i == 0 ? "" : ", ") + missing[i];
        if (missing.size() > named_members)
            named += " and " + std::to_string(missing.size() - named_members) + " more";
        lines.push_back(named);
    }
    return lines;
}

}  // namespace mod_manager
