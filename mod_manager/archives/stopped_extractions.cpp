#include "mod_manager/archives/stopped_extractions.h"

#include <filesystem>
#include <optional>
#include <string_view>

#include "mod_manager/archives/arc_entry_table.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/archives/bin_members.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

// The member folder of the bin folder that gives back every member of the bin file, read as a
// rebuild reads it; hidden folders are the manager's own and never member folders.
std::optional<std::string> member_folder_holding(const std::string& bin_folder, const std::string& bin_file,
                                                 const afs::AliasCatalogue& aliases) {
    for (const fs::directory_entry& entry : folder_entries(bin_folder)) {
        std::error_code error;
        const std::string name = platform::from_path(entry.path().filename());
        if (!entry.is_directory(error) || name.starts_with(".")) continue;
        const std::string folder = bin_folder + name;
        if (BinMembers(bin_file, folder, aliases).built_from(folder)) return folder;
    }
    return std::nullopt;
}

// The name in the bin folder of the archive's entry there ("bin\" and a name) that an entry's
// key gives; none for an entry elsewhere.
std::optional<std::string> bin_entry_name(const std::string& key) {
    constexpr std::string_view bin = "bin\\";
    if (!key.starts_with(bin)) return std::nullopt;
    const std::string name = key.substr(bin.size());
    if (name.find_first_of("\\/") != std::string::npos) return std::nullopt;
    return name;
}

// The path of the archive's bin entry that unpacks to the file's bytes, in the bin folder; none
// when no bin entry does, or the archive or the file cannot be read.
std::optional<std::string> bin_entry_holding(const std::string& archive, const std::string& file,
                                             const std::string& bin_folder) {
    std::string problem;
    const std::optional<std::vector<ArcEntry>> entries = read_entry_table(archive, problem);
    if (!entries) return std::nullopt;
    const std::vector<std::uint8_t> bytes = read_whole_file(platform::to_path(file));
    std::error_code error;
    if (fs::file_size(platform::to_path(file), error) != bytes.size() || error) return std::nullopt;
    for (const ArcEntry& entry : *entries) {
        const std::optional<std::string> name = bin_entry_name(entry_key(entry));
        if (!name || entry.realSize != bytes.size()) continue;
        const std::optional<std::vector<std::uint8_t>> entry_bytes = read_entry_bytes(archive, entry);
        if (entry_bytes && *entry_bytes == bytes) return bin_folder + *name;
    }
    return std::nullopt;
}

}  // namespace

FinishedUnpacking finish_stopped_unpacking(const std::string& work_folder, const std::string& stem,
                                           const std::string& archive, const std::string& kept_folder,
                                           const afs::AliasCatalogue& aliases) {
    FinishedUnpacking result;
    const std::string bin_folder = work_folder + sep + "bin" + sep;
    const std::string moved = bin_folder + stem + ".BIN";
    std::error_code error;
    if (!fs::is_regular_file(platform::to_path(moved), error)) return result;
    const std::string left = moved + ", LEFT BY A STOPPED EXTRACTION";

    if (const std::optional<std::string> folder = member_folder_holding(bin_folder, moved, aliases)) {
        if (remove_noting(moved, result.problems))
            result.done = " ... REMOVED " + left + ": " + *folder + " HOLDS EVERY MEMBER OF IT ...";
        return result;
    }
    if (const std::optional<std::string> entry = bin_entry_holding(archive, moved, bin_folder)) {
        if (!remove_noting(moved, result.problems)) return result;
        result.done = " ... REMOVED " + left + ": THE ARCHIVE HOLDS IT";
        result.done += folder_exists(*entry) ? "; THE MEMBER FOLDER " + *entry + " STAYS AS YOU LEFT IT ..."
                                             : " AS " + *entry + " ...";
        return result;
    }
    fs::create_directories(platform::to_path(kept_folder), error);
    if (error) {
        result.problems.push_back("ERROR: Unable to make the folder " + kept_folder + ": " + error.message());
        return result;
    }
    const std::string kept =
        platform::from_path(free_place(platform::to_path(kept_folder) / platform::to_path(stem + ".BIN")));
    if (rename_noting(moved, kept, result.problems)) {
        result.done = " ... MOVED " + left + ", TO " + kept +
                      ": NEITHER A MEMBER FOLDER NOR THE ARCHIVE HOLDS ALL IT HOLDS ...";
    }
    return result;
}

}  // namespace mod_manager
