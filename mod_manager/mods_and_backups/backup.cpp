// "Create Backup Files" and "Restore Backup Files": copies of the game's ".arc" archives (one
// level of the archive folder) and ".sngw" music files (the whole sound tree) in "backup\",
// and the way back into the game.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console_kit/console_text.h"
#include "console_kit/menu.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/setup/file_name_catalogue.h"
#include "mod_manager/setup/setup_check.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {
namespace fs = std::filesystem;

using console_kit::write_line;

const std::string arc_pattern = ".*\\.arc";
const std::string music_pattern = ".*\\.sngw";
const std::string restore_title = "RESTORE BACKUP FILES";

std::string arc_backup_folder() {
    return backup_folder + "arc";
}
std::string music_backup_folder() {
    return backup_folder + "sound";
}

// An archive goes back directly into the game's archive folder under its file name. A file
// taken for an archive that came from elsewhere in the backup (a music file whose extension
// is written in capitals) lands there too, never outside that folder.
void restore_archives(const std::vector<menu_item>& archives) {
    const std::string target_folder = game_arc_folder();
    ensure_folder(target_folder);
    for (const menu_item& archive : archives)
        copy_one_file(archive.value, target_folder + sep + archive.label, true);
}

// Music goes back to its path below the game's sound folder. A file taken for music that is
// not below the music backup (an archive whose name holds ".sngw") goes directly into the
// sound folder under its file name, never outside that folder.
void restore_music(const std::vector<menu_item>& songs) {
    const fs::path backup_root = platform::to_path(music_backup_folder());
    for (const menu_item& song : songs) {
        const fs::path below = platform::to_path(song.value).lexically_relative(backup_root);
        if (!below.empty() && *below.begin() != "..") {
            copy_file_list({song}, game_sound_folder(), music_backup_folder(), true);
        } else {
            ensure_folder(game_sound_folder());
            copy_one_file(song.value, game_sound_folder() + sep + song.label, true);
        }
    }
}

const menu_item* find_row(const std::vector<menu_item>& rows, const std::string& value) {
    auto found =
        std::find_if(rows.begin(), rows.end(), [&](const menu_item& row) { return row.value == value; });
    return found == rows.end() ? nullptr : &*found;
}

}  // namespace

void create_backup() {
    if (folder_exists(backup_folder)) {
        const std::string choice =
            console_kit::show_menu({"THIS WILL OVERWRITE CURRENT FILES AT: " + backup_folder},
                                   {{"replace", "Replace Existing Backup Files"}, {"back", "[BACK]"}},
                                   {"CREATE BACKUP FILES"}, 0, 0);
        if (choice == "back") throw FeatureEnded{};
    }

    const std::vector<menu_item> archives = find_files_flat(game_arc_folder(), arc_pattern);
    if (archives.empty()) show_lines_and_return({"No ARC files found in found in:", game_arc_folder()});
    write_line(" ... BACKING UP " + std::to_string(archives.size()) + " ARC FILES ... ");
    copy_file_list(archives, arc_backup_folder(), game_arc_folder(), true);

    const std::vector<menu_item> songs = find_files(game_sound_folder(), music_pattern);
    if (songs.empty()) show_lines_and_return({"No files found in found in:", game_sound_folder()});
    write_line(" ... BACKING UP " + std::to_string(songs.size()) + " MUSIC FILES ... ");
    copy_file_list(songs, music_backup_folder(), game_sound_folder(), true);

    finish_feature();
}

void restore_backup() {
    if (!folder_exists(backup_folder)) {
        show_message_screen(restore_title, {"Backup folder does not exist at: ", backup_folder});
    }
    const std::vector<menu_item> archives = find_files_flat(arc_backup_folder(), arc_pattern);
    if (archives.empty()) {
        show_message_screen(restore_title, {"No ARC files found in backup folder at:", arc_backup_folder()});
    }
    const std::vector<menu_item> songs = find_files(music_backup_folder(), music_pattern);
    if (songs.empty()) {
        show_message_screen(restore_title,
                            {"No sound files found in backup folder at:", music_backup_folder()});
    }

    std::vector<menu_item> rows = {{"back", "Do Not Restore Any Files"},
                                   {"all", "Restore All Files (All ARC Files & Music Folder)"},
                                   {"arc", "Restore All ARC Files"},
                                   {"sound", "Restore All Music Files"},
                                   {"", "INDIVIDUAL ARC FILES"}};
    for (const menu_item& archive : archives)
        rows.push_back({archive.value, "Restore " + describe_file(archive.value)});
    rows.push_back({"", "INDIVIDUAL MUSIC FILES"});
    for (const menu_item& song : songs) rows.push_back({song.value, "Restore " + describe_file(song.value)});
    rows.push_back({"back", "[BACK]"});

    const std::string choice =
        console_kit::show_menu({"Choose what to restore from backup:"}, rows, {restore_title}, 0, 0);
    if (choice == "back") throw FeatureEnded{};

    if (choice == "all") {
        write_line(" ... RESTORING ALL FILES ... ");
        write_line(" ... RESTORING ARC FILES ... ");
        restore_archives(archives);
        write_line(" ... RESTORING MUSIC FILES ... ");
        restore_music(songs);
    } else if (choice == "arc") {
        write_line(" ... RESTORING ALL ARC FILES ... ");
        restore_archives(archives);
    } else if (choice == "sound") {
        write_line(" ... RESTORING ALL MUSIC FILES ... ");
        restore_music(songs);
    } else {
        const menu_item* picked = find_row(songs, choice);
        if (picked == nullptr) picked = find_row(archives, choice);
        if (picked == nullptr) throw FeatureEnded{};
        if (choice.find(".sngw") != std::string::npos) {
            write_line(" ... RESTORING MUSIC FILE: " + choice + " ... ");
            restore_music({*picked});
        } else {
            write_line(" ... RESTORING ARC FILE: " + choice + " ... ");
            restore_archives({*picked});
        }
    }
    finish_feature();
}

}  // namespace mod_manager
