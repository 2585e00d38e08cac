// "Rebuild ARC File": each member folder back into its "bin" file, then the folder into an
// archive in the order of its file-order text, offered for copying into the game once it reads
// back whole.
#include <filesystem>

#include "console_kit/console_text.h"
#include "mod_manager/archives/arc_readback.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/archives/bin_packing.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {

namespace {

const std::string title = "REBUILD ARC FILE";

// What the packing could not do, before the archive is built without it.
void show_packing_problems(const BinPacking& packing, const std::string& archive) {
    std::vector<std::string> lines = packing.problems;
    if (!packing.not_packed.empty()) {
        lines.push_back("UNABLE TO BUILD THESE BINARY FILES:");
        lines.insert(lines.end(), packing.not_packed.begin(), packing.not_packed.end());
        lines.push_back("They stay folders and are left out of " + archive + ",");
        lines.push_back("so it is not offered for copying into the game.");
    }
    if (!lines.empty()) console_kit::print_ruled_lines(lines, '*');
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
    BinPacking packing;
    if (folder_exists(bin_folder)) packing = pack_member_folders(bin_folder);
    show_packing_problems(packing, archive);

    if (path_exists(archive)) remove_file_or_end(archive);  // so that only this run's archive passes
    console_kit::write_line(" ... BUILDING " + folder + ".arc" + " ...");
    platform::ChildOptions quiet;
    quiet.out = platform::Output::discard;
    quiet.err = platform::Output::discard;
    platform::run_child({arc_tool_exe, "-c", "-pc", "-txt", "-v", "7", extract_folder + folder}, quiet);

    // Only an archive whose entry table reads back with every listed entry may reach the game.
    const std::string problem =
        path_exists(archive) ? rebuilt_archive_problem(archive, archive + ".txt") : "";
    if (!path_exists(archive) || !problem.empty()) {
        console_kit::print_box({title}, console_kit::box_centered, true, true);
        std::vector<std::string> lines = {"FAILED TO CREATE ARC FILE:", folder + ".arc"};
        if (!problem.empty()) lines.push_back(problem);
        show_lines_and_return(lines);
    }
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
