/*
 * Derives the game's song folder paths from its sound folder, builds the display labels and
 * conversion output paths for music files, and finds a file in a folder by name regardless of
 * letter case. Every folder path here ends with a separator, so the next part is appended
 * directly.
 */
#include "mod_manager/music/music_files.h"

#include <filesystem>

#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

std::string game_bgm_folder() {
    return game_sound_folder() + sep + "bgm" + sep;
}

std::string tavro2_song_folder() {
    return game_bgm_folder() + "tavro2" + sep + "wav" + sep;
}

std::string system_song_folder() {
    return game_bgm_folder() + "sys" + sep + "wav" + sep;
}

std::string folder_and_file_label(const std::string& path) {
    const fs::path file = platform::to_path(path);
    return platform::from_path(file.parent_path().filename()) + sep + platform::from_path(file.filename());
}

std::string converted_music_path(const std::string& source) {
    // stem drops only the last extension and all folders: "Album/a.b.mp3" becomes "a.b.ogg", so
    // files with the same name in different folders convert to the same output path.
    return ogg_music_folder + platform::from_path(platform::to_path(source).stem()) + ".ogg";
}

std::string find_file_any_case(const std::string& folder, const std::string& name) {
    const std::string exact = folder + sep + name;
    if (path_exists(exact)) return exact;
    const std::string wanted = to_lower(name);
    std::error_code error;
    fs::directory_iterator walk(platform::to_path(folder), error);
    // An error while opening or advancing the scan ends it quietly with "". Entries that are not
    // regular files are skipped, and among names differing only in case, the first one the
    // directory iteration yields is returned.
    for (; !error && walk != fs::directory_iterator(); walk.increment(error)) {
        std::error_code kind_error;
        if (!walk->is_regular_file(kind_error)) continue;
        const std::string found = platform::from_path(walk->path().filename());
        if (to_lower(found) == wanted) return folder + sep + found;
    }
    return {};
}

}  // namespace mod_manager
