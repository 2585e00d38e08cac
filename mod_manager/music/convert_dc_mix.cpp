// "CONVERT DC MIX": a DC mix is a folder of up to 22 ADX tracks named "ADX_" + track id + ".BIN"
// that replace the songs of the second title. Each track found is converted into
// ogg_music\<folder name>\ and, when asked, copied over the game song of the same id.
//
// Tracks are looked up by their upper-case names; on a file system that tells letter case
// apart, a track stored in another case (adx_s000.bin) is found as well.
#include <array>
#include <filesystem>
#include <string_view>

#include "console_kit/console_text.h"
#include "console_kit/menu.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/music/ffmpeg_audio.h"
#include "mod_manager/music/music_files.h"
#include "mod_manager/setup/setup_check.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

const std::string title = "CONVERT DC MIX";

// The tracks in the order they are processed; each replaces <id in lower case>.sngw.
constexpr std::array<std::string_view, 22> dc_mix_track_ids = {
    "S000", "S010", "S020", "S030", "S040", "S050", "S060", "S070", "S080", "S090", "S0A0",
    "S0B0", "SELC", "CAPL", "CONT", "HERE", "MENU", "OPEN", "OVER", "RANK", "STAF", "WINS",
};

// A heading and one row per DC mix under the folder: the folder that holds its first track.
void add_dc_mix_rows(const std::string& heading_folder, const std::string& folder,
                     std::vector<menu_item>& rows) {
    const std::vector<menu_item> first_tracks = find_files(folder, R"(.*\ADX_S000.BIN)");
    if (first_tracks.empty()) return;
    rows.push_back({"", "FOLDERS IN " + heading_folder});
    for (const menu_item& track : first_tracks) {
        const std::string mix = platform::from_path(platform::to_path(track.value).parent_path());
        rows.push_back({mix, mix});
    }
}

// The last component of the selected folder: music\Mix1 gives Mix1.
std::string mix_folder_name(const std::string& folder) {
    return platform::from_path(platform::to_path(folder + sep).parent_path().filename());
}

// One pass; false when "back" in the loudness or copy menu asks for a new pass.
bool convert_dc_mix_pass(const std::string& source_folder) {
    if (!app.ffmpeg_found) show_message_screen(title, ffmpeg_missing_notice());

    std::vector<menu_item> rows;
    add_dc_mix_rows(source_folder, source_folder, rows);
    const auto setting = app.config_values.find("music_path");
    if (setting != app.config_values.end() && folder_exists(setting->second)) {
        add_dc_mix_rows(setting->second, setting->second, rows);
    }
    if (rows.empty()) {
        show_message_screen(title,
                            {"No DC Mixes found in: " + source_folder, "Place DC Mixes into that folder",
                             "Or setup the config.ini with the location of your music"});
    }
    rows.push_back({"back", "[BACK]"});

    const std::string folder = console_kit::show_menu({"SELECT FOLDER TO CONVERT"}, rows, {title}, 0, 0);
    if (folder == "back") throw FeatureEnded{};
    const std::string name = mix_folder_name(folder);
    const std::string output_folder = ogg_music_folder + name;
    ensure_folder(output_folder);

    const std::string loudness =
        console_kit::show_menu({"SELECTED FOLDER:", name, "", "Select Loudness Level?"}, loudness_levels(),
                               {title}, standard_loudness_row, 0);
    if (loudness == "back") return false;

    bool copy = false;
    if (app.steam_path_found) {
        const std::string answer = console_kit::show_menu(
            {"SELECTED FOLDER:", name, "", "Copy Files to Steam?"},
            {{"copy", "Copy Files to Steam"}, {"no_copy", "Do Not Copy to Steam"}, {"back", "[BACK]"}},
            {title}, 0, 0);
        if (answer == "back") return false;
        copy = answer == "copy";
    }

    for (std::string_view id : dc_mix_track_ids) {
        const std::string track = "ADX_" + std::string(id) + ".BIN";
        const std::string source = find_file_any_case(folder, track);
        if (source.empty()) {
            console_kit::write_line(" ... UNABLE TO LOCATE: '" + track + "' ");
            continue;
        }
        console_kit::write_line(" ... CONVERTING: '" + track + "' ... ");
        const std::string output = output_folder + sep + "ADX_" + std::string(id) + ".ogg";
        if (!convert_to_ogg(source, output, loudness)) {
            console_kit::write_line(" ... ERROR: SOMETHING WENT WRONG CONVERTING ...");
            console_kit::write_line(" ... FILE: " + source + " ...");
            continue;
        }
        if (copy) {
            copy_one_file(output, tavro2_song_folder() + to_lower(std::string(id)) + ".sngw", true);
            console_kit::write_line(" ... COPIED CONVERTED '" + track + "' TO STEAM ... ");
        }
    }
    finish_feature();
}

}  // namespace

void convert_dc_mix(const std::string& folder) {
    while (!convert_dc_mix_pass(folder)) {
    }
}

}  // namespace mod_manager
