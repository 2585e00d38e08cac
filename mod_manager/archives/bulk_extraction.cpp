// An operation the manager holds without offering it in a menu: every backed-up archive and the
// "bin" files inside it unpacked into "extract_all", the backed-up music copied beside them, and
// the file list of it all written to "output.json". Nothing is removed afterwards.
#include <filesystem>

#include "console_kit/console_text.h"
#include "console_kit/run_command.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/mods_and_backups/file_list_json.h"
#include "mod_manager/setup/setup_check.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

// The text between double quotes, each backslash and double quote escaped with a backslash.
std::string quoted_path(const std::string& path) {
    std::string text = "\"";
    for (char c : path) {
        if (c == '\\' || c == '"') text += '\\';
        text += c;
    }
    return text + "\"";
}

// Each bin file is unpacked beside itself into a folder named by its stem.
void extract_bin_files_in_place(const std::string& bin_folder) {
    for (const fs::directory_entry& entry : folder_entries(bin_folder)) {
        const std::string name = platform::from_path(entry.path().filename());
        const std::string bin_file = bin_folder + name;
        const std::string member_folder = bin_folder + stem_of(name);
        console_kit::run_command({archive_tool_exe + " \"" + bin_file + "\" \"" + member_folder + "\" -Q",
                                  {archive_tool_exe, bin_file, member_folder, "-Q"}},
                                 1, 1);
    }
}

}  // namespace

void extract_all_arc() {
    const std::string all_folder = "extract_all" + sep;
    const std::string arc_out = all_folder + "arc" + sep;
    const std::string sound_out = all_folder + "sound" + sep;
    ensure_folder(sound_out);
    ensure_folder(arc_out);

    const std::string backup_arc = backup_folder + "arc";
    if (path_exists(backup_arc)) {
        for (const fs::directory_entry& entry : folder_entries(backup_arc)) {
            const std::string archive = platform::from_path(entry.path().filename());
            const std::string source = platform::from_path(entry.path());
            const std::string stem = stem_of(archive);
            console_kit::write_line(quoted_path(source));
            copy_one_file(source, arc_out + archive, true);
            console_kit::write_line(" ... EXTRACTING " + archive + " ...");
            platform::ChildOptions quiet;
            quiet.out = platform::Output::discard;
            quiet.err = platform::Output::discard;
            platform::run_child({arc_tool_exe, "-x", "-pc", "-txt", "-v", "7", arc_out + archive}, quiet);

            const std::string bin_folder = arc_out + stem + sep + "bin" + sep;
            if (folder_exists(bin_folder)) {
                console_kit::write_line(" ... EXTRACTING BINARY FILES FROM '" + stem + sep + "bin' ...");
                extract_bin_files_in_place(bin_folder);
            }
        }
    }

    const std::string backup_sound = backup_folder + "sound";
    const std::vector<console_kit::menu_item> music = find_files(backup_sound, ".*");
    if (music.empty()) show_lines_and_return({"No files found in found in:", backup_sound});
    console_kit::write_line(" ... BACKING UP " + std::to_string(music.size()) + " MUSIC FILES ... ");
    copy_file_list(music, sound_out, backup_sound, true);
    console_kit::write_line(" ... DONE ... ");
    write_file_list(all_folder, "output.json");
    exit_screen({});
}

}  // namespace mod_manager
