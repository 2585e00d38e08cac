#include "mod_manager/archives/bin_packing.h"

#include <filesystem>

#include "console_kit/console_text.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/archives/bin_members.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/leftover_files.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

const std::string aside_suffix = ".removing";

bool is_moved_aside(const std::string& name) {
    return name.size() > aside_suffix.size() && name.ends_with(aside_suffix);
}

bool is_file(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(platform::to_path(path), error);
}

// "temp.bin" is removed only as the file a packing made: a folder of that name, and what it
// holds, is the user's.
bool remove_temp_bin(const std::string& temp_bin, std::vector<std::string>& problems) {
    if (!is_file(temp_bin)) {
        problems.push_back("ERROR: " + temp_bin + " is not a file; it stays as it is.");
        return false;
    }
    return remove_noting(temp_bin, problems);
}

// The sub-folders of the bin folder by name, as they stand now.
std::vector<std::string> sub_folders(const std::string& bin_folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : folder_entries(bin_folder)) {
        std::error_code error;
        if (entry.is_directory(error)) names.push_back(platform::from_path(entry.path().filename()));
    }
    return names;
}

// True when "temp.bin" holds nothing that is not also somewhere else: it is no whole bin file
// (the tool was stopped while writing it, with its member folder still whole), or a folder of
// the bin folder, read as the tool reads it when it packs it, gives back every one of its members.
bool temp_bin_is_spare(const std::string& bin_folder, const std::string& temp_bin,
                       const afs::AliasCatalogue& aliases) {
    if (!is_whole_bin_file(temp_bin)) return true;
    for (const std::string& name : sub_folders(bin_folder)) {
        const std::string folder = bin_folder + sep + name;
        if (BinMembers(temp_bin, folder, aliases).built_from(folder)) return true;
    }
    return false;
}

// Anything at the path, a broken link included; a path that cannot be examined counts as taken.
bool is_taken(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// The wanted path when nothing stands there, else the first free one with " (2)", " (3)", ...
// before its extension.
fs::path free_place(const fs::path& wanted) {
    if (!is_taken(wanted)) return wanted;
    const fs::path folder = wanted.parent_path();
    const std::string stem = platform::from_path(wanted.stem());
    const std::string extension = platform::from_path(wanted.extension());
    for (int number = 2;; ++number) {
        const fs::path candidate =
            folder / platform::to_path(stem + " (" + std::to_string(number) + ")" + extension);
        if (!is_taken(candidate)) return candidate;
    }
}

// Empties a moved member folder whose bin file has taken its place: what the bin file holds is
// removed, everything else moves into the kept member folder. The moved folder goes once empty.
void empty_moved_folder(const std::string& moved, const BinMembers& bin,
                        const std::string& kept_member_folder, BinPacking& result) {
    bool emptied = true;
    for (const fs::directory_entry& entry : folder_entries(moved)) {
        std::error_code error;
        if (bin.holds(entry.path())) {
            fs::remove(entry.path(), error);
            if (error) {
                result.problems.push_back("ERROR: Unable to remove " + platform::from_path(entry.path()) +
                                          ": " + error.message());
                emptied = false;
            }
            continue;
        }
        fs::create_directories(platform::to_path(kept_member_folder), error);
        const fs::path place = free_place(platform::to_path(kept_member_folder) / entry.path().filename());
        if (!error) fs::rename(entry.path(), place, error);
        if (error) {
            result.problems.push_back("ERROR: Unable to move " + platform::from_path(entry.path()) + " to " +
                                      platform::from_path(place) + ": " + error.message());
            emptied = false;
            continue;
        }
        result.kept.push_back(platform::from_path(place));
    }
    // Whatever stayed is tried again by the next rebuild.
    std::error_code error;
    if (emptied && !fs::remove(platform::to_path(moved), error))
        result.problems.push_back("ERROR: Unable to remove " + moved + ": " + error.message());
}

// A free name beside "temp.bin" for one that must be kept.
std::string kept_name(const std::string& bin_folder) {
    for (int number = 1;; ++number) {
        const std::string name = bin_folder + sep + "temp.kept" + std::to_string(number) + ".bin";
        if (!path_exists(name)) return name;
    }
}

// One member folder into its bin file; false when it stays a folder.
bool pack_one(const std::string& bin_folder, const std::string& name, const std::string& kept_folder,
              const afs::AliasCatalogue& aliases, BinPacking& result) {
    std::vector<std::string>& problems = result.problems;
    const std::string member_folder = bin_folder + sep + name;
    const std::string moved = bin_folder + sep + moved_aside_name(name);
    const std::string temp_bin = bin_folder + sep + "temp.bin";
    console_kit::write_line(" ... BUILDING BINARY FILES FILE FROM '" + member_folder + " ...");
    platform::run_child({archive_tool_exe, member_folder, temp_bin, "-Q"});

    // The member folder is whole until the moves below, so "temp.bin" may go at any failure.
    const BinMembers built(temp_bin, member_folder, aliases);
    if (!path_exists(temp_bin) || !built.built_from(member_folder)) {
        if (path_exists(temp_bin)) remove_temp_bin(temp_bin, problems);
        return false;
    }
    if (!rename_noting(member_folder, moved, problems)) {
        remove_temp_bin(temp_bin, problems);
        return false;
    }
    if (!rename_noting(temp_bin, member_folder, problems)) {
        // Both copies are whole; the folder goes back, and "temp.bin" only once it has.
        if (rename_noting(moved, member_folder, problems)) remove_temp_bin(temp_bin, problems);
        return false;
    }
    // The bin file holds every member now; what is left of the moved folder after a refusal is
    // emptied by the next rebuild.
    empty_moved_folder(moved, built, kept_folder + sep + name, result);
    return true;
}

}  // namespace

std::string moved_aside_name(const std::string& member_folder_name) {
    return member_folder_name + aside_suffix;
}

BinPacking tidy_bin_folder(const std::string& bin_folder, const std::string& kept_folder) {
    BinPacking tidied;
    std::vector<std::string>& problems = tidied.problems;
    const afs::AliasCatalogue aliases = tool_aliases();
    for (const std::string& name : sub_folders(bin_folder)) {
        if (!is_moved_aside(name)) continue;
        const std::string moved = bin_folder + sep + name;
        const std::string member_name = name.substr(0, name.size() - aside_suffix.size());
        const std::string member_folder = bin_folder + sep + member_name;
        if (!path_exists(member_folder)) {
            rename_noting(moved, member_folder, problems);  // its bin file never took its place
        } else if (is_file(member_folder)) {
            // It did: what the bin file holds goes, the rest is kept.
            const BinMembers bin(member_folder, member_folder, aliases);
            empty_moved_folder(moved, bin, kept_folder + sep + member_name, tidied);
        } else {
            problems.push_back("ERROR: Both " + member_folder + " and " + moved +
                               " are folders; check them.");
        }
    }
    const std::string temp_bin = bin_folder + sep + "temp.bin";
    const std::vector<std::string> not_removed = remove_leftover_new_files({temp_bin});
    problems.insert(problems.end(), not_removed.begin(), not_removed.end());
    if (path_exists(temp_bin)) {
        if (!is_file(temp_bin)) {
            // Not the packing's: it stays, and with it in the way no member folder is packed.
            problems.push_back("ERROR: " + temp_bin + " is not a file; it stays as it is.");
        } else if (temp_bin_is_spare(bin_folder, temp_bin, aliases)) {
            remove_temp_bin(temp_bin, problems);
        } else {
            const std::string kept_bin = kept_name(bin_folder);
            if (rename_noting(temp_bin, kept_bin, problems))
                problems.push_back("KEPT " + kept_bin +
                                   ": it holds member files that no member folder holds.");
        }
    }
    return tidied;
}

void pack_member_folders(const std::string& bin_folder, const std::string& kept_folder, BinPacking& result) {
    // A "temp.bin" that could be neither removed nor kept aside would be written over.
    if (path_exists(bin_folder + sep + "temp.bin")) {
        for (const std::string& name : sub_folders(bin_folder)) {
            if (!is_moved_aside(name)) result.not_packed.push_back(bin_folder + sep + name);
        }
        return;
    }
    const afs::AliasCatalogue aliases = tool_aliases();
    for (const std::string& name : sub_folders(bin_folder)) {
        if (is_moved_aside(name)) continue;
        if (!pack_one(bin_folder, name, kept_folder, aliases, result))
            result.not_packed.push_back(bin_folder + sep + name);
    }
}

}  // namespace mod_manager
