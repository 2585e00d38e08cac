/*
 * Undoes what a stopped rebuild of an extraction folder left. The earlier archive it set aside
 * goes back to the folder's ".arc" name. The bin folder is then tidied, and what the tidy-up keeps
 * goes below the folder's kept folder. Problems, kept files and still-aside paths gather in one
 * BinPacking, which the screen helpers below turn into ruled lines. Only the first earlier archive
 * found is put back; any others are reported and left.
 */
#include "mod_manager/archives/stopped_rebuilds.h"

#include <filesystem>
#include <optional>

#include "console_kit/console_text.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/leftover_files.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

// The earlier archives that stopped rebuilds set aside: the name of earlier versions first.
std::vector<std::string> earlier_archives_aside(const std::string& folder) {
    std::vector<std::string> found;
    // Hidden names are matched to the archive by the file_name_key of their target, not by plain
    // text.
    const std::string archive_key = platform::file_name_key(platform::to_path(folder + ".arc"));
    const std::string earlier_versions = earlier_versions_aside_name(folder);
    for (const fs::directory_entry& entry : folder_entries(extract_folder)) {
        std::error_code error;
        if (!entry.is_regular_file(error)) continue;
        const std::string name = platform::from_path(entry.path().filename());
        // The earlier-versions name is compared as whole text and put first, so it is the one put
        // back. Hidden old names of this archive follow in listing order, except those a manager
        // that still runs holds.
        if (extract_folder + name == earlier_versions) {
            found.insert(found.begin(), extract_folder + name);
            continue;
        }
        const std::optional<platform::HiddenName> hidden = platform::parse_hidden_name(name);
        if (hidden && hidden->old &&
            platform::file_name_key(platform::to_path(hidden->target)) == archive_key &&
            !held_by_another_run(hidden->process))
            found.push_back(extract_folder + name);
    }
    return found;
}

}  // namespace

std::string kept_folder_of(const std::string& folder) {
    return kept_from_rebuild_folder + folder;
}

std::string earlier_versions_aside_name(const std::string& folder) {
    // Example: folder "stage01" gives extract_folder + ".stage01.arc.earlier-rebuild".
    return extract_folder + "." + folder + ".arc.earlier-rebuild";
}

BinPacking put_back_stopped_rebuilds(const std::string& folder) {
    const std::string archive = extract_folder + folder + ".arc";
    const std::string bin_folder = extract_folder + folder + sep + "bin";
    BinPacking result;
    // The earlier archive takes the place of whatever the stopped rebuild wrote. There is one at
    // most: each rebuild puts back what it finds before it sets the archive aside.
    const std::vector<std::string> earlier = earlier_archives_aside(folder);
    for (std::size_t i = 0; i < earlier.size(); ++i) {
        if (i > 0) {
            result.problems.push_back("ERROR: " + earlier[i] +
                                      " is an earlier archive too; it stays as it is.");
        } else if (!rename_noting(earlier[i], archive, result.problems)) {
            result.still_aside.push_back(earlier[i]);
        }
    }
    if (folder_exists(bin_folder)) {
        // Kept files go into a "bin" sub-folder of the folder's kept folder.
        BinPacking tidied = tidy_bin_folder(bin_folder, kept_folder_of(folder) + sep + "bin");
        result.problems.insert(result.problems.end(), tidied.problems.begin(), tidied.problems.end());
        // Moving replaces result.kept, which is still empty here. The packed and not_packed lists
        // stay empty.
        result.kept = std::move(tidied.kept);
        result.still_aside.insert(result.still_aside.end(), tidied.still_aside.begin(),
                                  tidied.still_aside.end());
    }
    return result;
}

std::vector<std::string> still_aside_lines(const BinPacking& back) {
    // The problems come first, then the heading, then each path left aside.
    std::vector<std::string> lines = back.problems;
    lines.push_back("A REBUILD THAT WAS STOPPED LEFT THESE ASIDE, AND THEY COULD NOT GO BACK:");
    lines.insert(lines.end(), back.still_aside.begin(), back.still_aside.end());
    return lines;
}

bool show_kept_and_problems(const std::vector<std::string>& kept, const std::vector<std::string>& problems,
                            const std::string& kept_folder) {
    if (!kept.empty()) {
        std::vector<std::string> lines = {"KEPT IN " + kept_folder + " (IN NO BINARY FILE):"};
        lines.insert(lines.end(), kept.begin(), kept.end());
        console_kit::print_ruled_lines(lines, '-');
    }
    if (!problems.empty()) console_kit::print_ruled_lines(problems, '*');
    // True when anything was printed, so the caller can tell whether to wait for a key.
    return !kept.empty() || !problems.empty();
}

void wait_for_a_key() {
    console_kit::write_line("Press any key to continue...");
    // An extended key arrives as two reads. Without the second read, the next prompt would take
    // the leftover byte.
    if (platform::read_key() == platform::key_extended) platform::read_key();  // the key's second byte
}

}  // namespace mod_manager
