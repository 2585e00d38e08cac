// The process-wide table of (extension, hash text) pairs that maps entry type hashes to file
// extensions for one game, with its loading and duplicate rules.
#pragma once

#include <string>
#include <string_view>

// Where the table's messages go (tessary passes its log); text is a complete message.
using ExtLogFunction = void (*)(const char* text);
void SetExtTableLog(ExtLogFunction log);

struct ExtTableSettings {
    bool allowDuplicateExt = false;
    bool quietExtLoading = false;  // set by the all-games table; hides the duplicate messages
};
ExtTableSettings& ExtSettings();

inline constexpr int kExtTableSlots = 500;

void ClearExtTable();
bool IsExtDefined(std::string_view ext);
bool IsHashDefined(std::string_view hash_text);
void AddExtHash(std::string_view ext, std::string_view hash_text);
void AddClassNameExt(std::string_view class_name, std::string_view ext);
int ExtPairCount();

// Clears the table and runs the loader of the game table number (0 "-dd" ... 12 "-allext").
void LoadExtTableForGame(int game_table);

// The extension of the first pair with this hash text, or the hash text unchanged.
std::string HashTextToExt(std::string_view hash_text);
// The hash text of the first pair with this extension (case-sensitive), or the text unchanged.
std::string ExtToHashText(std::string_view ext);
