// "Rebuild ARC File": each member folder back into its "bin" file, then the folder into an
// archive in the order of its file-order text, offered for copying into the game once it reads
// back whole. While the archive is built, the member folders packed and the work folder's
// earlier archive wait aside under names of this run's (stopped_rebuilds.h); an archive that
// does not read back whole is removed, and they all go back as they were. What a member folder
// holds beside the members of its bin file is moved to a folder of its own once the archive is
// built, never removed.
#include <algorithm>
#include <filesystem>

#include "console_kit/console_text.h"
#include "mod_manager/archives/arc_readback.h"
#include "mod_manager/archives/arc_tool_report.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/archives/bin_members.h"
#include "mod_manager/archives/bin_packing.h"
#include "mod_manager/archives/game_bin_copies.h"
#include "mod_manager/archives/stopped_rebuilds.h"
#include "mod_manager/archives/work_folder_claim.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/leftover_files.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {

namespace {

const std::string title = "REBUILD ARC FILE";

// What the packing could not do, before the archive is built without it; what was kept aside
// too, when a tidy-up of an earlier run moved anything. True when it printed anything.
bool show_packing_problems(const BinPacking& packing, const std::string& archive,
                           const std::string& kept_folder) {
    std::vector<std::string> lines = packing.problems;
    if (!packing.not_packed.empty()) {
        lines.push_back("UNABLE TO BUILD THESE BINARY FILES:");
        lines.insert(lines.end(), packing.not_packed.begin(), packing.not_packed.end());
        lines.push_back("They stay folders and are left out of " + archive + ",");
        lines.push_back("so it is not offered for copying into the game.");
    }
    return show_kept_and_problems(packing.kept, lines, kept_folder);
}

// The game's own copies of the archive that the work folder came from: in the game's archive
// folder, and in the backup.
std::vector<std::string> game_archives_of(const std::string& folder) {
    std::vector<std::string> archives;
    if (app.steam_path_found) archives.push_back(game_arc_folder() + sep + folder + ".arc");
    archives.push_back(backup_folder + "arc" + sep + folder + ".arc");
    return archives;
}

bool is_file(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(platform::to_path(path), error);
}

// Ends the rebuild on its failure lines below the title box.
[[noreturn]] void end_failed(const std::string& folder, const std::vector<std::string>& reasons) {
    console_kit::print_box({title}, console_kit::box_centered, true, true);
    std::vector<std::string> lines = {"FAILED TO CREATE ARC FILE:", folder + ".arc"};
    lines.insert(lines.end(), reasons.begin(), reasons.end());
    show_lines_and_return(lines);
}

// A folder (or anything but a file) where the archive or the name that earlier versions set it
// aside under goes stops the rebuild before anything has moved.
void refuse_what_is_in_the_way(const std::string& folder) {
    const std::string archive = extract_folder + folder + ".arc";
    for (const std::string& path : {archive, earlier_versions_aside_name(folder)}) {
        if (path_exists(path) && !is_file(path)) {
            show_message_screen(title, {"FAILED TO CREATE ARC FILE:", file_name_of(archive),
                                        "ERROR: " + path + " is not a file; it stays as it is."});
        }
    }
}

// What stopped rebuilds left goes back first; what cannot go back stops this one before anything
// is packed over it.
BinPacking put_back_what_stopped_rebuilds_left(const std::string& folder) {
    BinPacking back = put_back_stopped_rebuilds(folder);
    if (back.still_aside.empty()) return back;
    show_kept_and_problems(back.kept, {}, kept_folder_of(folder));
    std::vector<std::string> lines = still_aside_lines(back);
    lines.push_back("Nothing was packed. Make room at their names, then rebuild again.");
    end_failed(folder, lines);
}

// The lines for a work folder without its file-order text, from which no archive is built, and
// how to get it back: an extraction over member folders does not write it, since it would list
// bin entries that have no file.
std::vector<std::string> missing_order_text_lines(const std::string& file_order_text,
                                                  const std::string& bin_folder) {
    std::vector<std::string> lines = {"ERROR: The file-order text " + file_order_text + " is missing."};
    const std::vector<std::filesystem::directory_entry> entries = folder_entries(bin_folder);
    const bool member_folders = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        std::error_code error;
        return entry.is_directory(error) && !platform::from_path(entry.path().filename()).starts_with(".");
    });
    if (member_folders) {
        lines.push_back("To write it again and keep your member folders, move them out of " + bin_folder +
                        ", extract the archive with \"Leave Folder There\", then put them back in place of "
                        "the folders it unpacks.");
    } else {
        lines.push_back("Extracting the archive again with \"Leave Folder There\" writes it.");
    }
    return lines;
}

// The failure lines once the packed member folders are back (or what keeps them aside).
std::vector<std::string> put_back_lines(BinPacking& packing) {
    if (packing.packed.empty()) return {};
    packing.problems.clear();
    const bool all_back = put_back_member_folders(packing);
    std::vector<std::string> lines = packing.problems;
    if (!all_back) return lines;
    lines.push_back("THE MEMBER FOLDERS ARE BACK AS THEY WERE BEFORE THE REBUILD:");
    for (const PackedFolder& folder : packing.packed) lines.push_back(folder.member_folder);
    lines.push_back("Your edits are in them: mend the cause, then rebuild again.");
    return lines;
}

}  // namespace

void rebuild_arc() {
    std::vector<console_kit::menu_item> items = list_extracted_folders(extract_folder);
    if (items.empty()) show_message_screen(title, {"No folders found in " + extract_folder});
    items.push_back({"back", "[BACK]"});
    const std::string chosen =
        console_kit::show_menu({"SELECT FOLDER TO TURN INTO ARC"}, items, {title}, 0, 0);
    if (chosen == "back") throw FeatureEnded{};

    const std::string folder = file_name_of(chosen);
    const std::string bin_folder = extract_folder + folder + sep + "bin";
    const std::string archive = extract_folder + folder + ".arc";
    const std::string file_order_text = archive + ".txt";
    const WorkFolderClaim claim(folder);
    if (!claim.held())
        show_message_screen(title, {"FAILED TO CREATE ARC FILE:", folder + ".arc", claim.refusal()});
    refuse_what_is_in_the_way(folder);
    BinPacking packing = put_back_what_stopped_rebuilds_left(folder);
    // A rebuild stopped while the ARC tool wrote the archive left its hidden new file.
    const std::vector<std::string> not_removed = remove_leftover_new_files({archive});
    packing.problems.insert(packing.problems.end(), not_removed.begin(), not_removed.end());
    const std::string kept_folder = kept_folder_of(folder);
    if (!path_exists(file_order_text)) {
        show_packing_problems(packing, archive, kept_folder);
        std::vector<std::string> lines = missing_order_text_lines(file_order_text, bin_folder);
        lines.push_back("Nothing was packed.");
        end_failed(folder, lines);
    }
    // A member folder short of members that the game's bin file holds is never packed: the
    // rebuild stops before anything is packed or built.
    const std::vector<std::string> lacking =
        folder_exists(bin_folder) ? members_lacking(bin_folder, game_archives_of(folder), tool_aliases())
                                  : std::vector<std::string>{};
    if (!lacking.empty()) {
        show_packing_problems(packing, archive, kept_folder);
        std::vector<std::string> lines = lacking;
        lines.push_back(
            "Nothing was packed. Put the missing member files back, or extract the archive again.");
        end_failed(folder, lines);
    }

    // Set aside, so that only this run's archive passes and a failed one does not replace it.
    std::string error;
    const std::string earlier =
        platform::from_path(platform::set_aside_old_file(platform::to_path(archive), error));
    if (!error.empty()) end_failed(folder, {"ERROR: Unable to set " + archive + " aside: " + error});
    if (folder_exists(bin_folder)) pack_member_folders(bin_folder, packing);
    if (show_packing_problems(packing, archive, kept_folder)) wait_for_a_key();

    console_kit::write_line(" ... BUILDING " + folder + ".arc" + " ...");
    // The tool's output is kept for the failure screen: its log may be another run's by then.
    platform::ChildOptions quiet;
    quiet.out = platform::Output::capture;
    quiet.err = platform::Output::discard;
    const platform::ChildResult run =
        platform::run_child({arc_tool_exe, "-c", "-pc", "-txt", "-v", "7", extract_folder + folder}, quiet);

    // Only an archive whose entry table reads back with every listed entry may reach the game.
    const std::string problem = path_exists(archive) ? rebuilt_archive_problem(archive, file_order_text) : "";
    if (!path_exists(archive) || !problem.empty()) {
        std::vector<std::string> lines;
        if (!problem.empty()) lines.push_back(problem);
        const std::vector<std::string> tool_errors = shown_tool_errors(rebuild_errors(run.output));
        lines.insert(lines.end(), tool_errors.begin(), tool_errors.end());
        if (path_exists(log_file_path()))
            lines.push_back("The archive tool's messages are in " + log_file_path() + ".");
        if (!earlier.empty()) {
            // Renamed over whatever the ARC tool left.
            if (rename_noting(earlier, archive, lines)) {
                lines.push_back(archive + " is the earlier archive, as it was.");
            } else {
                lines.push_back("The earlier archive is " + earlier + "; the next rebuild puts it back.");
            }
        } else if (path_exists(archive)) {
            remove_noting(archive, lines);
        }
        // The text went while the member folders were packed; what to do about it is told once
        // they are back.
        const std::vector<std::string> back = put_back_lines(packing);
        if (!path_exists(file_order_text)) {
            const std::vector<std::string> missing = missing_order_text_lines(file_order_text, bin_folder);
            lines.insert(lines.begin(), missing.begin(), missing.end());
        }
        lines.insert(lines.end(), back.begin(), back.end());
        end_failed(folder, lines);
    }

    packing.problems.clear();
    if (!earlier.empty()) remove_noting(earlier, packing.problems);
    packing.kept.clear();
    finish_member_folders(packing, kept_folder + sep + "bin");
    if (show_kept_and_problems(packing.kept, packing.problems, kept_folder)) wait_for_a_key();
    if (path_exists(log_file_path())) remove_file_or_end(log_file_path());

    if (app.steam_path_found && packing.not_packed.empty()) {
        const std::string answer = console_kit::show_menu(
            {"COPY FILE TO STEAM"}, {{"copy", "Copy to Steam"}, {"back", "Do Not Copy to Steam"}},
            {"CREATED FILE " + archive}, 0, 0);
        if (answer == "copy") copy_one_file(archive, game_arc_folder() + sep + folder + ".arc", true);
    }
    finish_feature();
}

}  // namespace mod_manager
