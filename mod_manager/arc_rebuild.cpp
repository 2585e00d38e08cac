// "Rebuild ARC File": each member folder back into its "bin" file, then the folder into an
// archive in the order of its file-order text, offered for copying into the game.
#include <filesystem>

#include "console_kit/console_text.h"
#include "mod_manager/arc_work_folder.h"
#include "mod_manager/feature_frame.h"
#include "mod_manager/features.h"
#include "mod_manager/file_lists.h"
#include "mod_manager/file_system.h"
#include "mod_manager/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

const std::string title = "REBUILD ARC FILE";

// Packs each member folder into "temp.bin" and puts that file in the folder's place once it
// holds every member. Returns the member folders that could not be packed; they stay as
// they were.
std::vector<std::string> pack_member_folders(const std::string& bin_folder) {
    const std::string temp_bin = bin_folder + sep + "temp.bin";
    std::vector<std::string> failed;
    for (const fs::directory_entry& entry : folder_entries(bin_folder)) {
        std::error_code error;
        if (!entry.is_directory(error)) continue;
        const std::string name = platform::from_path(entry.path().filename());
        const std::string member_folder = bin_folder + sep + name;
        console_kit::write_line(" ... BUILDING BINARY FILES FILE FROM '" + member_folder + " ...");
        if (path_exists(temp_bin)) remove_file_or_end(temp_bin);  // left by an earlier run
        platform::run_child({archive_tool_exe, member_folder, temp_bin, "-Q"});
        if (path_exists(temp_bin) && bin_members_in_folder(temp_bin, member_folder)) {
            remove_folder_or_end(member_folder);
            rename_or_end(temp_bin, member_folder);
            continue;
        }
        if (path_exists(temp_bin)) remove_file_or_end(temp_bin);
        failed.push_back(member_folder);
    }
    return failed;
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
    std::vector<std::string> not_packed;
    if (folder_exists(bin_folder)) not_packed = pack_member_folders(bin_folder);

    const std::string archive = extract_folder + folder + ".arc";
    if (path_exists(archive)) remove_file_or_end(archive);  // so that only this run's archive passes
    console_kit::write_line(" ... BUILDING " + folder + ".arc" + " ...");
    platform::ChildOptions quiet;
    quiet.out = platform::Output::discard;
    quiet.err = platform::Output::discard;
    platform::run_child({arc_tool_exe, "-c", "-pc", "-txt", "-v", "7", extract_folder + folder}, quiet);

    if (!path_exists(archive)) {
        console_kit::print_box({title}, console_kit::box_centered, true, true);
        show_lines_and_return({"FAILED TO CREATE ARC FILE:", folder + ".arc"});
    }
    if (path_exists(log_file_path())) remove_file_or_end(log_file_path());

    if (!not_packed.empty()) {
        std::vector<std::string> lines = {"UNABLE TO BUILD THESE BINARY FILES:"};
        lines.insert(lines.end(), not_packed.begin(), not_packed.end());
        lines.push_back("They stay folders and are missing from " + archive + ",");
        lines.push_back("so it is not offered for copying into the game.");
        console_kit::print_ruled_lines(lines, '*');
    } else if (app.steam_path_found) {
        const std::string answer = console_kit::show_menu(
            {"COPY FILE TO STEAM"}, {{"copy", "Copy to Steam"}, {"back", "Do Not Copy to Steam"}},
            {"CREATED FILE " + archive}, 0, 0);
        if (answer == "copy") copy_one_file(archive, game_arc_folder() + sep + folder + ".arc", true);
    }
    finish_feature();
}

}  // namespace mod_manager
