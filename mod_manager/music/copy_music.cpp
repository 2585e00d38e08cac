// Putting a converted file in place of one of the game's songs: the song choice the convert
// music feature uses, and the feature that offers the files already converted.
#include "console_kit/console_text.h"
#include "console_kit/menu.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/music/music_files.h"
#include "mod_manager/setup/file_name_catalogue.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

// A heading and one row per song file of the folder, labelled from the catalogue.
void add_song_rows(const std::string& heading, const std::string& folder, std::vector<menu_item>& rows) {
    const std::vector<menu_item> songs = find_files_flat(folder, ".*");
    if (songs.empty()) return;
    rows.push_back({"", heading});
    for (const menu_item& song : songs) rows.push_back({song.value, describe_file(song.label)});
}

}  // namespace

void copy_ogg_to_steam(const std::string& file) {
    const std::vector<std::string> title = {"COPY OGG TO STEAM", file};
    std::vector<menu_item> rows;
    add_song_rows("TAVRO2 SONGS", tavro2_song_folder(), rows);
    add_song_rows("SYSTEM SONGS", system_song_folder(), rows);
    if (rows.empty()) {
        platform::clear_screen();
        console_kit::print_box(title, console_kit::box_centered, true, true);
        show_lines_and_return({"No Steam target files found!"});
    }
    rows.insert(rows.begin(), {"back", "Do Not Copy to Steam"});

    const std::string song = console_kit::show_menu({}, rows, title, 0, 0);
    if (song == "back") return;
    copy_one_file(file, song, true);
    console_kit::write_line(" ... " + file + " REPLACED " + song + " ... ");
}

void copy_converted_music(const std::string& folder) {
    const std::string title = "COPY CONVERTED MUSIC";
    const std::vector<menu_item> files = find_files(folder, R"(.*\.(ogg|sngw))");
    if (files.empty()) show_message_screen(title, {"No ogg/sngw files found in: " + folder});

    std::vector<menu_item> rows;
    for (const menu_item& file : files) rows.push_back({file.value, folder_and_file_label(file.value)});
    rows.push_back({"back", "[BACK]"});
    const std::string chosen = console_kit::show_menu({"SELECT FILE TO COPY"}, rows, {title}, 0, 0);
    if (chosen == "back") return;

    copy_ogg_to_steam(chosen);
    finish_feature();
}

}  // namespace mod_manager
