// "COPY RANDOM MUSIC TO STEAM": copies files drawn at random from the pool in
// ogg_music\_random\ over a chosen set of the game's songs, no file twice until every file of
// the pool was drawn. The draw uses the C runtime's generator, seeded with the time.
#include <array>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "console_kit/console_text.h"
#include "console_kit/menu.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/music/music_files.h"
#include "mod_manager/setup/file_name_catalogue.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

const std::string title = "COPY RANDOM MUSIC TO STEAM";

// Song files below the game's bgm folder, as folder, file name.
struct Song {
    std::string_view folder;
    std::string_view file;
};

// The eleven stage songs, which are the only set that "tavro2_stages" takes.
constexpr std::array<Song, 11> stage_songs = {{
    {"tavro2", "s000.sngw"},
    {"tavro2", "s010.sngw"},
    {"tavro2", "s020.sngw"},
    {"tavro2", "s030.sngw"},
    {"tavro2", "s040.sngw"},
    {"tavro2", "s050.sngw"},
    {"tavro2", "s060.sngw"},
    {"tavro2", "s070.sngw"},
    {"tavro2", "s080.sngw"},
    {"tavro2", "s090.sngw"},
    {"tavro2", "s0a0.sngw"},
}};
// The rest of the tavro2 folder, which only "all" and "all_tavro2" take.
constexpr std::array<Song, 7> other_songs = {{
    {"tavro2", "s0b0.sngw"},
    {"tavro2", "wins.sngw"},
    {"tavro2", "selc.sngw"},
    {"tavro2", "here.sngw"},
    {"tavro2", "capl.sngw"},
    {"tavro2", "cont.sngw"},
    {"tavro2", "over.sngw"},
}};
constexpr std::array<Song, 5> system_songs = {{
    {"sys", "cyt_ending.sngw"},
    {"sys", "cyt_gallery.sngw"},
    {"sys", "cyt_result.sngw"},
    {"sys", "cyt_select.sngw"},
    {"sys", "cyt_title.sngw"},
}};

// The target songs of a choice, in order.
std::vector<Song> targets_of(const std::string& choice) {
    std::vector<Song> targets;
    auto add = [&](const auto& songs) {
        for (const Song& song : songs) targets.push_back(song);
    };
    // The order is stage, other, system. "all" gives 23 targets, "all_tavro2" gives 18,
    // "tavro2_stages" gives 11 and "all_sys" gives 5; any other text gives none.
    if (choice == "all" || choice == "all_tavro2" || choice == "tavro2_stages") add(stage_songs);
    if (choice == "all" || choice == "all_tavro2") add(other_songs);
    if (choice == "all" || choice == "all_sys") add(system_songs);
    return targets;
}

}  // namespace

// Rejection sampling: it draws std::rand() % pool_size until an unused index comes up, and once
// every index has been used it clears the marks and starts a new round. With a pool of 3 and a
// count of 7, draws 1-3 are one ordering of 0..2, draws 4-6 another, and draw 7 is any index. A
// pool of 0 gives an empty result for any count.
std::vector<std::size_t> draw_without_repeats(std::size_t pool_size, std::size_t count) {
    std::vector<std::size_t> drawn;
    std::vector<bool> used(pool_size, false);
    std::size_t used_count = 0;
    for (std::size_t i = 0; i < count && pool_size > 0; ++i) {
        if (used_count == pool_size) {
            used.assign(pool_size, false);
            used_count = 0;
        }
        std::size_t index;
        do {
            index = static_cast<std::size_t>(std::rand()) % pool_size;
        } while (used[index]);
        used[index] = true;
        ++used_count;
        drawn.push_back(index);
    }
    return drawn;
}

void copy_random_music() {
    const std::vector<menu_item> pool = find_files_flat(random_music_folder, R"(.*\.ogg)");
    if (pool.empty()) {
        show_message_screen(title, {"No OGG files found in:", random_music_folder,
                                    "Copy any converted Files to this folder"});
    }

    const std::vector<std::string> info = {
        "INSTRUCTIONS:",
        "Place converted .OGG files into '" + random_music_folder + "'",
        "FOUND: [" + std::to_string(pool.size()) + "] Random Files(s)",
        "",
        "Select which Music you would like to be randomized from your music",
    };
    const std::vector<menu_item> choices = {
        {"all", "All System / TAVRO2 Songs"},
        {"all_sys", "All System"},
        {"all_tavro2", "All TAVRO2 Songs"},
        {"tavro2_stages", "Only TAVRO2 Stages (Excluding Training Mode)"},
        {"back", "[BACK]"},
    };
    const std::string choice = console_kit::show_menu(info, choices, {title}, 0, 0);
    if (choice == "back") return;

    const std::vector<Song> targets = targets_of(choice);
    // The generator is seeded with the time in whole seconds on every run, so two runs started
    // within the same second draw the same files.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // One draw per target, in order: pool[drawn[i]] is copied over targets[i].
    const std::vector<std::size_t> drawn = draw_without_repeats(pool.size(), targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string entry =
            std::string(targets[i].folder) + sep + "wav" + sep + std::string(targets[i].file);
        const std::string& file = pool[drawn[i]].value;
        console_kit::write_line("SONG: " + describe_file(entry) + " -> " + file);
        copy_one_file(file, game_bgm_folder() + entry, true);
    }
    // Keeps the list of copies on screen before the feature ends.
    platform::pause();
    finish_feature();
}

}  // namespace mod_manager
