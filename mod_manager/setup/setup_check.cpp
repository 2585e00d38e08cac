/*
 * Checks that every required tool file is present and ends the program through exit_screen on the
 * first one missing. It records whether ffmpeg is present, then creates each work folder along
 * with a ".info" marker file whose name describes the folder's use. The music folder is only set
 * up when ffmpeg was found.
 */
#include "mod_manager/setup/setup_check.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {

std::vector<std::string> required_files() {
    // The order of this list decides which missing file is reported when several are absent.
    std::vector<std::string> files = {file_names_cfg, arc_tool_exe, archive_tool_exe, sevenzip_exe,
                                      files_json};
    // Only the Windows 7-Zip keeps its codecs in a library beside the program.
    if constexpr (platform::is_windows) files.push_back(sevenzip_dll);
    return files;
}

void ensure_folder(const std::string& folder) {
    if (folder_exists(folder)) return;
    std::error_code error;
    std::filesystem::create_directories(platform::to_path(folder), error);
    // Both a reported error and a folder that is still absent after the call end the program, so
    // callers can rely on the folder existing.
    if (error || !folder_exists(folder)) exit_screen({"ERROR: Failed creating folder: " + folder});
}

void check_setup() {
    for (const std::string& file : required_files()) {
        if (!path_exists(file)) {
            exit_screen(
                {"Unable to locate the necessary file:", file, "Please reinstall the TAVROC Mod Manager"});
        }
    }
    // ffmpeg is optional. Its absence only means the music folder below is not created.
    app.ffmpeg_found = path_exists(ffmpeg_exe);

    std::vector<std::pair<std::string, std::string>> work_folders = {
        {extract_folder, "EXTRACTED ARC FILES WILL GO HERE"},
        {backup_folder, "BACKUP FILES GO HERE"},
        {ogg_music_folder, "CONVERTED MUSIC GOES HERE"},
        {random_music_folder, "MUSIC FOR RANDOM SELECTION"},
        {mods_folder, "MOD FILES WILL GO HERE"},
    };
    if (app.ffmpeg_found) work_folders.emplace_back(music_folder, "PLACE MUSIC FILES TO CONVERT HERE");

    for (const auto& [folder, marker_text] : work_folders) {
        const std::string marker = folder + marker_text + ".info";
        // When the marker is present, the folder step is skipped entirely for that entry. So the
        // marker, not the folder, decides whether any work is done.
        if (path_exists(marker)) continue;
        ensure_folder(folder);
        // Once the folder exists, constructing the stream creates the empty marker file.
        std::ofstream created(platform::to_path(marker));  // a marker that cannot be made is passed over
    }
}

}  // namespace mod_manager
