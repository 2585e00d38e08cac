// "Create Backup Files" and "Restore Backup Files": copies of the game's ".arc" archives (one
// level of the archive folder) and ".sngw" music files (the whole sound tree) in "backup\",
// and the way back into the game.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console_kit/console_text.h"
#include "console_kit/key_wait.h"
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

// What a restore has copied back, and what it could not.
struct Restored {
    std::size_t files = 0;
    std::vector<CopyGroup::Failure> failures;
};

// Copies the files back into the game, going on past a file that cannot be put back (the game
// holding it open, a read-only file): its target stays as it was, and it is noted.
void restore_copies(const std::vector<FileCopy>& copies, Restored& restored) {
    const std::vector<CopyGroup::Failure> failures = copy_files_going_on(copies);
    restored.files += copies.size();
    restored.failures.insert(restored.failures.end(), failures.begin(), failures.end());
}

// An archive goes back directly into the game's archive folder under its file name. A file
// taken for an archive that came from elsewhere in the backup (a music file whose extension
// is written in capitals) lands there too, never outside that folder.
void restore_archives(const std::vector<menu_item>& archives, Restored& restored) {
    const std::string target_folder = game_arc_folder();
    ensure_folder(target_folder);
    std::vector<FileCopy> copies;
    for (const menu_item& archive : archives)
        copies.push_back({archive.value, target_folder + sep + archive.label});
    restore_copies(copies, restored);
}

// Music goes back to its path below the game's sound folder. A file taken for music that is
// not below the music backup (an archive whose name holds ".sngw") goes directly into the
// sound folder under its file name, never outside that folder.
void restore_music(const std::vector<menu_item>& songs, Restored& restored) {
    const fs::path backup_root = platform::to_path(music_backup_folder());
    const fs::path target_root = platform::to_path(game_sound_folder());
    std::vector<FileCopy> copies;
    for (const menu_item& song : songs) {
        const fs::path below = platform::to_path(song.value).lexically_relative(backup_root);
        if (!below.empty() && !below.is_absolute() && *below.begin() != "..") {
            copies.push_back({song.value, platform::from_path(target_root / below)});
        } else {
            copies.push_back({song.value, game_sound_folder() + sep + song.label});
        }
    }
    restore_copies(copies, restored);
}

// " ... DONE ... " when every file is back; otherwise each file that is not, with its cause, and
// a line that says how many they are.
[[noreturn]] void finish_restore(const Restored& restored) {
    if (restored.failures.empty()) finish_feature();
    std::vector<std::string> lines;
    for (const CopyGroup::Failure& failure : restored.failures) {
        const std::vector<std::string> told = failure.lines();
        lines.insert(lines.end(), told.begin(), told.end());
    }
    console_kit::print_ruled_lines(lines, '*');
    write_line(" ... " + std::to_string(restored.failures.size()) + " OF " + std::to_string(restored.files) +
               " FILES COULD NOT BE RESTORED (LISTED ABOVE) ... ");
    write_line();
    console_kit::wait_for_key(99);
    throw FeatureEnded{};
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

    Restored restored;
    if (choice == "all") {
        write_line(" ... RESTORING ALL FILES ... ");
        write_line(" ... RESTORING ARC FILES ... ");
        restore_archives(archives, restored);
        write_line(" ... RESTORING MUSIC FILES ... ");
        restore_music(songs, restored);
    } else if (choice == "arc") {
        write_line(" ... RESTORING ALL ARC FILES ... ");
        restore_archives(archives, restored);
    } else if (choice == "sound") {
        write_line(" ... RESTORING ALL MUSIC FILES ... ");
        restore_music(songs, restored);
    } else {
        const menu_item* picked = find_row(songs, choice);
        if (picked == nullptr) picked = find_row(archives, choice);
        if (picked == nullptr) throw FeatureEnded{};
        if (choice.find(".sngw") != std::string::npos) {
            write_line(" ... RESTORING MUSIC FILE: " + choice + " ... ");
            restore_music({*picked}, restored);
        } else {
            write_line(" ... RESTORING ARC FILE: " + choice + " ... ");
            restore_archives({*picked}, restored);
        }
    }
    finish_restore(restored);
}

}  // namespace mod_manager
