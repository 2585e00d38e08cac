// "Rebuild ARC File": each member folder back into its "bin" file, then the folder into an
// archive in the order of its file-order text, offered for copying into the game once it reads
// back whole. An archive that does not read back whole is removed, and the work folder's earlier
// archive, set aside while the new one is built, takes its place again. What a member folder
// holds beside the members of its bin file is moved to a folder of its own, never removed.
#include <filesystem>

#include "console_kit/console_text.h"
#include "mod_manager/archives/arc_readback.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/archives/bin_members.h"
#include "mod_manager/archives/bin_packing.h"
#include "mod_manager/archives/game_bin_copies.h"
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

// What the packing kept and what it could not do, before the archive is built without it. True
// when it printed anything.
bool show_packing_problems(const BinPacking& packing, const std::string& archive,
                           const std::string& kept_folder) {
    if (!packing.kept.empty()) {
        std::vector<std::string> kept = {"KEPT IN " + kept_folder + " (IN NO BINARY FILE):"};
        kept.insert(kept.end(), packing.kept.begin(), packing.kept.end());
        console_kit::print_ruled_lines(kept, '-');
    }
    std::vector<std::string> lines = packing.problems;
    if (!packing.not_packed.empty()) {
        lines.push_back("UNABLE TO BUILD THESE BINARY FILES:");
        lines.insert(lines.end(), packing.not_packed.begin(), packing.not_packed.end());
        lines.push_back("They stay folders and are left out of " + archive + ",");
        lines.push_back("so it is not offered for copying into the game.");
    }
    if (!lines.empty()) console_kit::print_ruled_lines(lines, '*');
    return !packing.kept.empty() || !lines.empty();
}

// Keeps what is on the screen until a key is pressed: the menu that follows clears it.
void wait_for_a_key() {
    console_kit::write_line("Press any key to continue...");
    if (platform::read_key() == platform::key_extended) platform::read_key();  // the key's second byte
}

// The name the work folder's earlier archive waits under while a new one is built: hidden, and
// the manager's own, so that no file of the player's is taken for it.
std::string previous_archive_name(const std::string& folder) {
    return extract_folder + "." + folder + ".arc.earlier-rebuild";
}

// Where what the member folders hold beside their members goes: a folder of the work folder's
// name beside "extract", which the rebuild never offers.
std::string kept_folder_of(const std::string& folder) {
    return kept_from_rebuild_folder + folder;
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

// A folder (or anything but a file) where the archive or its set-aside copy goes stops the
// rebuild before anything has moved.
void refuse_what_is_in_the_way(const std::string& archive, const std::string& previous) {
    for (const std::string& path : {archive, previous}) {
        if (path_exists(path) && !is_file(path)) {
            show_message_screen(title, {"FAILED TO CREATE ARC FILE:", file_name_of(archive),
                                        "ERROR: " + path + " is not a file; it stays as it is."});
        }
    }
}

// A rebuild stopped while the earlier archive waited aside left it there: it goes back, in
// place of whatever that rebuild left.
void restore_previous_archive(const std::string& archive, const std::string& previous) {
    if (!path_exists(previous)) return;
    if (path_exists(archive)) remove_file_or_end(archive);
    rename_or_end(previous, archive);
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
    const std::string previous = previous_archive_name(folder);
    refuse_what_is_in_the_way(archive, previous);
    // A rebuild stopped while the ARC tool wrote the archive left its hidden new file.
    BinPacking packing;
    packing.problems = remove_leftover_new_files({archive});
    const std::string kept_folder = kept_folder_of(folder);
    if (folder_exists(bin_folder)) {
        const std::string kept_bins = kept_folder + sep + "bin";
        const BinPacking tidied = tidy_bin_folder(bin_folder, kept_bins);
        packing.kept = tidied.kept;
        packing.problems.insert(packing.problems.end(), tidied.problems.begin(), tidied.problems.end());
        // A member folder short of members that the game's bin file holds is never packed: the
        // rebuild stops before anything is packed or built.
        const std::vector<std::string> lacking =
            members_lacking(bin_folder, game_archives_of(folder), tool_aliases());
        if (!lacking.empty()) {
            show_packing_problems(packing, archive, kept_folder);
            console_kit::print_box({title}, console_kit::box_centered, true, true);
            std::vector<std::string> lines = {"FAILED TO CREATE ARC FILE:", folder + ".arc"};
            lines.insert(lines.end(), lacking.begin(), lacking.end());
            lines.push_back(
                "Nothing was packed. Put the missing member files back, or extract the archive again.");
            show_lines_and_return(lines);
        }
        pack_member_folders(bin_folder, kept_bins, packing);
    }
    if (show_packing_problems(packing, archive, kept_folder)) wait_for_a_key();

    // Set aside, so that only this run's archive passes and a failed one does not replace it.
    restore_previous_archive(archive, previous);
    const bool had_previous = path_exists(archive);
    if (had_previous) rename_or_end(archive, previous);
    console_kit::write_line(" ... BUILDING " + folder + ".arc" + " ...");
    platform::ChildOptions quiet;
    quiet.out = platform::Output::discard;
    quiet.err = platform::Output::discard;
    platform::run_child({arc_tool_exe, "-c", "-pc", "-txt", "-v", "7", extract_folder + folder}, quiet);

    // Only an archive whose entry table reads back with every listed entry may reach the game.
    const std::string problem =
        path_exists(archive) ? rebuilt_archive_problem(archive, archive + ".txt") : "";
    if (!path_exists(archive) || !problem.empty()) {
        if (path_exists(archive)) remove_file_or_end(archive);
        if (had_previous) rename_or_end(previous, archive);
        console_kit::print_box({title}, console_kit::box_centered, true, true);
        std::vector<std::string> lines = {"FAILED TO CREATE ARC FILE:", folder + ".arc"};
        if (!problem.empty()) lines.push_back(problem);
        if (had_previous) lines.push_back(archive + " is the earlier archive, as it was.");
        if (path_exists(log_file_path()))
            lines.push_back("The archive tool's messages are in " + log_file_path() + ".");
        show_lines_and_return(lines);
    }
    if (had_previous) remove_file_or_end(previous);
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
