#include "mod_manager/archives/bin_packing.h"

#include <filesystem>

#include "console_kit/console_text.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/frame/file_system.h"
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

// File operations that report instead of ending the feature: the packing goes on with the next
// member folder, and the user reads what was refused.
bool rename_path(const std::string& from, const std::string& to, std::vector<std::string>& problems) {
    std::error_code error;
    fs::rename(platform::to_path(from), platform::to_path(to), error);
    if (error) problems.push_back("ERROR: Unable to rename " + from + " to " + to + ": " + error.message());
    return !error;
}

bool remove_path(const std::string& path, std::vector<std::string>& problems) {
    std::error_code error;
    fs::remove_all(platform::to_path(path), error);
    if (error) problems.push_back("ERROR: Unable to remove " + path + ": " + error.message());
    return !error;
}

// "temp.bin" is removed only as the file a packing made: a folder of that name, and what it
// holds, is the user's.
bool remove_temp_bin(const std::string& temp_bin, std::vector<std::string>& problems) {
    if (!is_file(temp_bin)) {
        problems.push_back("ERROR: " + temp_bin + " is not a file; it stays as it is.");
        return false;
    }
    std::error_code error;
    fs::remove(platform::to_path(temp_bin), error);
    if (error) problems.push_back("ERROR: Unable to remove " + temp_bin + ": " + error.message());
    return !error;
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
// the bin folder holds every one of its members.
bool temp_bin_is_spare(const std::string& bin_folder, const std::string& temp_bin) {
    if (!is_whole_bin_file(temp_bin)) return true;
    for (const std::string& name : sub_folders(bin_folder)) {
        if (bin_members_in_folder(temp_bin, bin_folder + sep + name)) return true;
    }
    return false;
}

// A free name beside "temp.bin" for one that must be kept.
std::string kept_name(const std::string& bin_folder) {
    for (int number = 1;; ++number) {
        const std::string name = bin_folder + sep + "temp.kept" + std::to_string(number) + ".bin";
        if (!path_exists(name)) return name;
    }
}

// One member folder into its bin file; false when it stays a folder.
bool pack_one(const std::string& bin_folder, const std::string& name, std::vector<std::string>& problems) {
    const std::string member_folder = bin_folder + sep + name;
    const std::string moved = bin_folder + sep + moved_aside_name(name);
    const std::string temp_bin = bin_folder + sep + "temp.bin";
    console_kit::write_line(" ... BUILDING BINARY FILES FILE FROM '" + member_folder + " ...");
    platform::run_child({archive_tool_exe, member_folder, temp_bin, "-Q"});

    // The member folder is whole until the moves below, so "temp.bin" may go at any failure.
    if (!path_exists(temp_bin) || !bin_members_in_folder(temp_bin, member_folder)) {
        if (path_exists(temp_bin)) remove_temp_bin(temp_bin, problems);
        return false;
    }
    if (!rename_path(member_folder, moved, problems)) {
        remove_temp_bin(temp_bin, problems);
        return false;
    }
    if (!rename_path(temp_bin, member_folder, problems)) {
        // Both copies are whole; the folder goes back, and "temp.bin" only once it has.
        if (rename_path(moved, member_folder, problems)) remove_temp_bin(temp_bin, problems);
        return false;
    }
    // The bin file holds every member now; a folder that is not wholly removed is removed by
    // the next rebuild.
    remove_path(moved, problems);
    return true;
}

}  // namespace

std::string moved_aside_name(const std::string& member_folder_name) {
    return member_folder_name + aside_suffix;
}

std::vector<std::string> tidy_bin_folder(const std::string& bin_folder) {
    std::vector<std::string> problems;
    for (const std::string& name : sub_folders(bin_folder)) {
        if (!is_moved_aside(name)) continue;
        const std::string moved = bin_folder + sep + name;
        const std::string member_folder =
            bin_folder + sep + name.substr(0, name.size() - aside_suffix.size());
        if (!path_exists(member_folder)) {
            rename_path(moved, member_folder, problems);  // its bin file never took its place
        } else if (is_file(member_folder)) {
            remove_path(moved, problems);  // it did: the folder is packed in it
        } else {
            problems.push_back("ERROR: Both " + member_folder + " and " + moved +
                               " are folders; check them.");
        }
    }
    const std::string temp_bin = bin_folder + sep + "temp.bin";
    if (path_exists(temp_bin)) {
        if (!is_file(temp_bin)) {
            // Not the packing's: it stays, and with it in the way no member folder is packed.
            problems.push_back("ERROR: " + temp_bin + " is not a file; it stays as it is.");
        } else if (temp_bin_is_spare(bin_folder, temp_bin)) {
            remove_temp_bin(temp_bin, problems);
        } else {
            const std::string kept = kept_name(bin_folder);
            if (rename_path(temp_bin, kept, problems))
                problems.push_back("KEPT " + kept + ": it holds member files that no member folder holds.");
        }
    }
    return problems;
}

BinPacking pack_member_folders(const std::string& bin_folder) {
    BinPacking result;
    result.problems = tidy_bin_folder(bin_folder);
    // A "temp.bin" that could be neither removed nor kept aside would be written over.
    if (path_exists(bin_folder + sep + "temp.bin")) {
        for (const std::string& name : sub_folders(bin_folder)) {
            if (!is_moved_aside(name)) result.not_packed.push_back(bin_folder + sep + name);
        }
        return result;
    }
    for (const std::string& name : sub_folders(bin_folder)) {
        if (is_moved_aside(name)) continue;
        if (!pack_one(bin_folder, name, result.problems))
            result.not_packed.push_back(bin_folder + sep + name);
    }
    return result;
}

}  // namespace mod_manager
