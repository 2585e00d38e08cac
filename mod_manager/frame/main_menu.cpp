/*
 * Builds and runs the main menu. main_menu_rows picks the rows from the state found at start-up
 * and from the folders as they are now. main_menu shows those rows and dispatches the chosen value
 * to its feature. Rows with an empty value are the section headings and the blank spacer. A
 * feature ends by throwing FeatureEnded, which is caught here so that the caller can show the menu
 * again. Any other value, quit included, goes to exit_screen, whose ProgramExit passes this catch.
 */
#include "mod_manager/frame/main_menu.h"

#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"

namespace mod_manager {

std::vector<std::string> main_menu_title() {
    std::vector<std::string> title = {product_line};
    // Without the Steam path, the title explains why the game rows are missing.
    if (!app.steam_path_found) {
        title.insert(title.end(),
                     {"", "[UNABLE TO DETECT STEAM PATH]", "Many Program options are not displayed",
                      "You may update the config.ini to set it manually"});
    }
    return title;
}

std::vector<console_kit::menu_item> main_menu_rows() {
    const bool game = app.steam_path_found;
    const bool ffmpeg = app.ffmpeg_found;
    // The backup counts as present when backup/sound is a folder, and this is checked each time
    // the menu is built.
    const bool backup_found = folder_exists(backup_folder + "sound");
    // operator[] inserts an empty value when music_path is missing, and folder_exists returns
    // false for an empty path.
    const std::string& music_path = app.config_values["music_path"];

    std::vector<console_kit::menu_item> rows;
    // A row is added only when its condition holds. Of the two convert_mp3 rows exactly one shows,
    // and of the two create_backup rows one shows only when the game is found.
    auto add = [&](bool when, const char* value, const std::string& label) {
        if (when) rows.push_back({value, label});
    };
    add(true, "", "ARC FUNCTIONS");
    add(game, "extract_steam", "Extract Steam ARC File");
    add(true, "extract_backup", "Extract Backup ARC Files");
    add(true, "rebuild", "Rebuild ARC File");
    add(true, "", "MUSIC FUNCTIONS");
    add(!ffmpeg, "convert_mp3", "Convert Music For Game [FFMPEG MISSING]");
    add(ffmpeg, "convert_mp3", "Convert Music For Game [" + music_folder + "]");
    add(ffmpeg && folder_exists(music_path), "convert_mp3_user", "Convert Music For Game [User Music]");
    add(ffmpeg, "convert_dc_adx", "Convert DC Mix [" + music_folder + "]");
    add(game, "copy_ogg", "Copy Already Converted Music To Steam");
    add(game, "random_oggs", "Copy Random Music To Steam");
    add(true, "", "MOD FUNCTIONS");
    add(true, "create_mod", "Create .MOD To Share");
    add(true, "manage", "Manage MODS.ARC File [TODO]");
    add(game, "", "OTHER FUNCTIONS");
    add(game && !backup_found, "create_backup", "Create Backup Files [BACKUP NOT FOUND]");
    add(game && backup_found, "create_backup", "Create Backup Files");
    add(game && backup_found, "restore_backup", "Restore Backup Files");
    add(game, "run_game", "Run Game");
    add(true, "", "");
    add(true, "quit", "[QUIT]");
    return rows;
}

void main_menu() {
    const std::string choice =
        console_kit::show_menu({}, main_menu_rows(), main_menu_title(), app.main_menu_selection, 99);
    // The row the user stopped on is kept, so the next showing starts there.
    app.main_menu_selection = console_kit::last_menu_selection;

    // Only FeatureEnded is caught; ProgramExit from exit_screen goes on to main.
    try {
        if (choice == "extract_steam")
            extract_arc(game_arc_folder(), "steam");
        else if (choice == "extract_backup")
            extract_arc(backup_folder + "arc", "backup");
        else if (choice == "rebuild")
            rebuild_arc();
        else if (choice == "convert_mp3")
            convert_music(music_folder);
        else if (choice == "convert_mp3_user")
            convert_music(app.config_values["music_path"]);
        else if (choice == "convert_dc_adx")
            convert_dc_mix(music_folder);
        else if (choice == "copy_ogg")
            copy_converted_music(ogg_music_folder);
        else if (choice == "random_oggs")
            copy_random_music();
        else if (choice == "create_mod")
            create_mod();
        else if (choice == "manage")
            manage_mods_arc();
        else if (choice == "create_backup")
            create_backup();
        else if (choice == "restore_backup")
            restore_backup();
        else if (choice == "run_game")
            run_game();
        else
            exit_screen({});
    } catch (const FeatureEnded&) {
        // the feature is over; the main loop shows the menu again
    }
}

}  // namespace mod_manager
