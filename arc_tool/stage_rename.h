// Stage renaming ("-tostage"): stage numbers inside names written anew, for the RE5 (3 digits)
// and RE6 (4 digits) tables.
#pragma once

#include <string>
#include <string_view>

// Digits of a stage number with the loaded table: 3 for RE5, 4 for RE6, 0 for any other.
int StageDigitCount(int game_table);

// True when stage_number can be written into a stage name of that many digits.
bool StageNumberFits(int stage_number, int digit_count);

// When the digit-count characters after position are all decimal digits, overwrites them with
// the tool's stage number (zero-padded to the count).
void RenameStageNumber(std::string& text, std::size_t position);

// True when entries of this extension text are renamed (the name is needed for the rules of
// "sdl", "lmt" and "efl").
bool IsStageRenamingExtension(std::string_view ext_text, std::string_view name);

// Applies RenameStageNumber at every position from the second character on that holds "s".
void RenameStageInName(std::string& name);
