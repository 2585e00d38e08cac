#include "mod_manager/archives/bin_packing.h"

#include <filesystem>
#include <optional>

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

// What a member folder set aside is renamed to once the archive is built: done with.
const std::string done_suffix = ".removing";

bool is_done_with(const std::string& name) {
    return name.size() > done_suffix.size() && name.ends_with(done_suffix);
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

// A free hidden name of this run's for a member folder set aside, that reads back to the
// folder's name; none when the name would have to be cut short to fit.
std::optional<std::string> aside_name(const std::string& bin_folder, const std::string& name) {
    const std::string process = std::to_string(platform::current_process_id());
    for (int counter = 0; counter < 100; ++counter) {
        const fs::path hidden =
            platform::hidden_old_name(platform::to_path(name), process + "." + std::to_string(counter));
        const std::optional<platform::HiddenName> read =
            platform::parse_hidden_name(platform::from_path(hidden));
        if (!read || read->target != name) return std::nullopt;
        const std::string path = bin_folder + sep + platform::from_path(hidden);
        if (!is_taken(platform::to_path(path))) return path;
    }
    return std::nullopt;
}

// One member folder into its bin file, the folder set aside; false when it stays a folder.
bool pack_one(const std::string& bin_folder, const std::string& name, const afs::AliasCatalogue& aliases,
              BinPacking& result) {
    std::vector<std::string>& problems = result.problems;
    const std::string member_folder = bin_folder + sep + name;
    const std::string temp_bin = bin_folder + sep + "temp.bin";
    const std::optional<std::string> aside = aside_name(bin_folder, name);
    if (!aside) {
        problems.push_back("ERROR: " + member_folder +
                           " has too long a name to be set aside while the archive is built.");
        return false;
    }
    console_kit::write_line(" ... BUILDING BINARY FILES FILE FROM '" + member_folder + " ...");
    platform::run_child({archive_tool_exe, member_folder, temp_bin, "-Q"});

    // The member folder is whole until the moves below, so "temp.bin" may go at any failure.
    const BinMembers built(temp_bin, member_folder, aliases);
    if (!path_exists(temp_bin) || !built.built_from(member_folder)) {
        if (path_exists(temp_bin)) remove_temp_bin(temp_bin, problems);
        return false;
    }
    if (!rename_noting(member_folder, *aside, problems)) {
        remove_temp_bin(temp_bin, problems);
        return false;
    }
    if (!rename_noting(temp_bin, member_folder, problems)) {
        // Both copies are whole; the folder goes back, and "temp.bin" only once it has.
        if (rename_noting(*aside, member_folder, problems)) remove_temp_bin(temp_bin, problems);
        return false;
    }
    result.packed.push_back({member_folder, *aside});
    return true;
}

// A member folder that a rebuild set aside back at its name, in place of the bin file packed
// from it; false when it stays aside.
bool put_back(const std::string& member_folder, const std::string& aside, const afs::AliasCatalogue& aliases,
              BinPacking& result) {
    std::vector<std::string>& problems = result.problems;
    if (is_file(member_folder)) {
        if (BinMembers(member_folder, member_folder, aliases).built_from(aside)) {
            if (!remove_noting(member_folder, problems)) return false;
        } else {
            // Not what the rebuild packed from the folder: it stays, under a name of its own.
            const std::string kept_bin =
                kept_name(platform::from_path(platform::to_path(member_folder).parent_path()));
            if (!rename_noting(member_folder, kept_bin, problems)) return false;
            problems.push_back("KEPT " + kept_bin + ": it stood at " + member_folder + ", where " + aside +
                               " goes back.");
        }
    } else if (path_exists(member_folder)) {
        problems.push_back("ERROR: Both " + member_folder + " and " + aside + " are folders; check them.");
        return false;
    }
    return rename_noting(aside, member_folder, problems);
}

}  // namespace

BinPacking tidy_bin_folder(const std::string& bin_folder, const std::string& kept_folder) {
    BinPacking tidied;
    std::vector<std::string>& problems = tidied.problems;
    const afs::AliasCatalogue aliases = tool_aliases();
    for (const std::string& name : sub_folders(bin_folder)) {
        const std::optional<platform::HiddenName> hidden = platform::parse_hidden_name(name);
        if (!hidden || !hidden->old || held_by_another_run(hidden->process)) continue;
        const std::string aside = bin_folder + sep + name;
        if (!put_back(bin_folder + sep + hidden->target, aside, aliases, tidied))
            tidied.still_aside.push_back(aside);
    }
    for (const std::string& name : sub_folders(bin_folder)) {
        if (!is_done_with(name)) continue;
        const std::string moved = bin_folder + sep + name;
        const std::string member_name = name.substr(0, name.size() - done_suffix.size());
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

void pack_member_folders(const std::string& bin_folder, BinPacking& result) {
    std::vector<std::string> names;
    for (const std::string& name : sub_folders(bin_folder)) {
        if (!name.starts_with(".") && !is_done_with(name)) names.push_back(name);
    }
    // A "temp.bin" that could be neither removed nor kept aside would be written over.
    if (path_exists(bin_folder + sep + "temp.bin")) {
        for (const std::string& name : names) result.not_packed.push_back(bin_folder + sep + name);
        return;
    }
    const afs::AliasCatalogue aliases = tool_aliases();
    for (const std::string& name : names) {
        if (!pack_one(bin_folder, name, aliases, result))
            result.not_packed.push_back(bin_folder + sep + name);
    }
}

bool put_back_member_folders(BinPacking& result) {
    const afs::AliasCatalogue aliases = tool_aliases();
    bool all_back = true;
    for (auto folder = result.packed.rbegin(); folder != result.packed.rend(); ++folder) {
        if (!put_back(folder->member_folder, folder->aside, aliases, result)) {
            result.problems.push_back("The next rebuild or extraction of this folder puts " + folder->aside +
                                      " back.");
            all_back = false;
        }
    }
    return all_back;
}

void finish_member_folders(BinPacking& result, const std::string& kept_folder) {
    const afs::AliasCatalogue aliases = tool_aliases();
    for (const PackedFolder& folder : result.packed) {
        // Marked as done with first, so that a run stopped while it is emptied is never put back.
        const std::string moved = folder.member_folder + done_suffix;
        if (!rename_noting(folder.aside, moved, result.problems)) continue;
        const BinMembers bin(folder.member_folder, folder.member_folder, aliases);
        empty_moved_folder(moved, bin, kept_folder + sep + file_name_of(folder.member_folder), result);
    }
}

}  // namespace mod_manager
