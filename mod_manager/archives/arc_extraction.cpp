// "Extract Steam ARC File" and "Extract Backup ARC Files": an archive into the work folder,
// then each "bin" file inside it into a member folder of its own.
#include <filesystem>

#include "console_kit/console_text.h"
#include "mod_manager/archives/arc_readback.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/setup/setup_check.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

std::string mode_title(const std::string& mode) {
    if (mode == "steam") return "EXTRACT STEAM ARC FILES";
    if (mode == "backup") return "EXTRACT BACKUP ARC FILES";
    return "EXTRACT ARC FILES";
}

// Moves each bin file to <stem>.BIN, has the AFS/IBIS tool unpack it into a folder of the bin
// file's own name, and removes it once that folder holds all its members. A bin file that
// could not be unpacked gets its own name back, and a folder half made for it is removed.
void extract_bin_files(const std::string& bin_folder, const std::string& stem) {
    const std::string moved = bin_folder + stem + ".BIN";
    for (const fs::directory_entry& entry : folder_entries(bin_folder)) {
        std::error_code error;
        if (entry.is_directory(error)) continue;
        const std::string bin_file = bin_folder + platform::from_path(entry.path().filename());
        const std::string& member_folder = bin_file;  // the folder takes the bin file's own name
        const bool needs_move = bin_file != moved;
        if (needs_move) {
            if (path_exists(moved)) {
                show_lines_and_return(
                    {"ERROR: Unable to extract " + bin_file, "The file " + moved + " is in the way."});
            }
            rename_or_end(bin_file, moved);
        }
        platform::run_child({archive_tool_exe, moved, member_folder, "-Q"});
        if (folder_exists(member_folder) && bin_members_in_folder(moved, member_folder)) {
            remove_file_or_end(moved);
            continue;
        }
        // The folder, if any, was made by this failed run (the bin file stood at its path before).
        if (folder_exists(member_folder)) remove_folder_or_end(member_folder);
        if (needs_move) rename_or_end(moved, bin_file);
        console_kit::write_line("ERROR: Unable to extract the binary file " + bin_file);
    }
}

}  // namespace

std::string log_file_path() {
    return "log.txt";
}

void extract_arc(const std::string& source_folder, const std::string& mode) {
    const std::string title = mode_title(mode);
    std::vector<console_kit::menu_item> items = list_arc_files(source_folder);
    if (items.empty()) show_message_screen(title, {"No ARC Files found found in:", source_folder});
    items.push_back({"back", "[BACK]"});
    const std::string chosen = console_kit::show_menu({"SELECT ARC FILE TO EXTRACT"}, items, {title}, 0, 0);
    if (chosen == "back") throw FeatureEnded{};

    ensure_folder(extract_folder);
    const std::string file_name = file_name_of(chosen);
    const std::string stem = stem_of(file_name);
    const std::string work_folder = extract_folder + stem;
    if (path_exists(work_folder)) {
        const std::string answer = console_kit::show_menu(
            {"REMOVE EXISTING FOLDER"},
            {{"delete", "Delete Existing Folder"}, {"ignore", "Leave Folder There"}, {"back", "[BACK]"}},
            {work_folder + " Already exists..."}, 0, 0);
        if (answer == "back") throw FeatureEnded{};
        if (answer == "delete") remove_folder_or_end(work_folder);
    }

    const std::string archive_copy = extract_folder + file_name;
    copy_one_file(chosen, archive_copy, true);
    console_kit::write_line(" ... EXTRACTING " + file_name + " ...");
    platform::ChildOptions only_summary;
    only_summary.out = platform::Output::filter_lines;
    only_summary.filter_word = "Extracted";
    only_summary.err = platform::Output::discard;
    platform::run_child({arc_tool_exe, "-x", "-pc", "-txt", "-v", "7", archive_copy}, only_summary);

    // The tool's exit code says nothing, so its work is judged by what it left: a failed
    // extraction ends here, before any bin file is touched, with the tool's log kept.
    const std::string problem = extraction_problem(archive_copy, work_folder, archive_copy + ".txt");
    if (path_exists(archive_copy)) remove_file_or_end(archive_copy);
    if (!problem.empty()) show_lines_and_return({"FAILED TO EXTRACT ARC FILE:", file_name, problem});
    if (path_exists(log_file_path())) remove_file_or_end(log_file_path());

    const std::string bin_folder = work_folder + sep + "bin" + sep;
    if (folder_exists(bin_folder)) {
        console_kit::write_line(" ... EXTRACTING BINARY FILES FROM '" + stem + sep + "bin' ...");
        extract_bin_files(bin_folder, stem);
    }
    finish_feature();
}

}  // namespace mod_manager
