// "CONVERT MUSIC": pick a music file and a loudness level; FFmpeg writes it to ogg_music\ and,
// with the game found, it may replace one of the game's songs. The list then opens again on
// the file just converted, so that one file after another can be converted.
#include <algorithm>

#include "console_kit/console_text.h"
#include "console_kit/key_wait.h"
#include "console_kit/menu.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/music/ffmpeg_audio.h"
#include "mod_manager/music/music_files.h"
#include "mod_manager/setup/setup_check.h"

namespace mod_manager {
namespace {

const std::string title = "CONVERT MUSIC";

// Every file of the folder tree as a row labelled with its folder, then "[BACK]"; ends the
// feature when FFmpeg is missing or the folder holds no file.
std::vector<menu_item> music_file_rows(const std::string& folder) {
    if (!app.ffmpeg_found) show_message_screen(title, ffmpeg_missing_notice());
    const std::vector<menu_item> files = find_files(folder, ".*");
    if (files.empty()) {
        show_message_screen(title, {"No MP3s found in: " + folder, "Place any MP3s into that folder",
                                    "Or setup the config.ini with the location of your music"});
    }
    std::vector<menu_item> rows;
    for (const menu_item& file : files) rows.push_back({file.value, folder_and_file_label(file.value)});
    rows.push_back({"back", "[BACK]"});
    return rows;
}

// One pass over a freshly listed folder; false when "back" in the loudness menu asks for a
// new pass. Every other road ends the feature.
bool convert_music_pass(const std::string& folder) {
    const std::vector<menu_item> rows = music_file_rows(folder);
    int start_index = 0;
    for (;;) {
        const std::string chosen =
            console_kit::show_menu({"SELECT MP3 TO CONVERT"}, rows, {title}, start_index, 0);
        if (chosen == "back") throw FeatureEnded{};
        const auto row =
            std::find_if(rows.begin(), rows.end(), [&](const menu_item& r) { return r.value == chosen; });
        start_index = static_cast<int>(row - rows.begin());

        const std::string loudness =
            console_kit::show_menu({"SELECTED FILE:", chosen, "", "Select Loudness Level?"},
                                   loudness_levels(), {}, standard_loudness_row, 0);
        if (loudness == "back") return false;

        const std::string output = converted_music_path(chosen);
        console_kit::write_line(" ... CREATING " + output + " ...");
        ensure_folder(ogg_music_folder);
        if (!convert_to_ogg(chosen, output, loudness)) {
            console_kit::write_line(" ... ERROR: SOMETHING WENT WRONG CONVERTING ...");
            console_kit::write_line(" ... FILE: " + chosen + " ...");
            finish_feature();
        }
        if (app.steam_path_found) {
            copy_ogg_to_steam(output);
            console_kit::write_line(" ... RESTARTING ... ");
            console_kit::wait_for_key(3);
        }
    }
}

}  // namespace

void convert_music(const std::string& folder) {
    while (!convert_music_pass(folder)) {
    }
}

}  // namespace mod_manager
