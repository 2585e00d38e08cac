// What the music features share: the game's song folders, how music files are named and
// labelled, and the song choice that puts a converted file in place of a game song.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mod_manager {

// <game>\nativeDX11x64\sound\bgm\ and its two song folders, each ending with a separator.
std::string game_bgm_folder();
std::string tavro2_song_folder();  // bgm\tavro2\wav\ : the songs of the second title
std::string system_song_folder();  // bgm\sys\wav\ : the collection's own songs

// The name of the folder that holds the file, a separator and the file name: Album\song.mp3.
std::string folder_and_file_label(const std::string& path);

// Where a music file is converted to: ogg_music\ + its name without the last extension + ".ogg".
std::string converted_music_path(const std::string& source);

// Lets the user pick a game song and copies the file over it; returns after the copy or after
// "Do Not Copy to Steam". Ends the feature when the game has no song files.
void copy_ogg_to_steam(const std::string& file);

// A file of the folder named like name in any letter case (the exact name first); "" when none.
std::string find_file_any_case(const std::string& folder, const std::string& name);

// count indices below pool_size drawn with std::rand, none twice until all were drawn.
std::vector<std::size_t> draw_without_repeats(std::size_t pool_size, std::size_t count);

}  // namespace mod_manager
