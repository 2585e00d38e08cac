/*
 * Rewrites stage numbers inside names for "-tostage". The digit count comes from the loaded game
 * table and the new number from the tool's settings. RenameStageInName tries every 's' after the
 * first character, RenameStageNumber rewrites only a full run of digits after it, and
 * IsStageRenamingExtension picks the entries this applies to.
 */
#include "arc_tool/stage_rename.h"

#include <array>
#include <cstdio>

#include "arc_tool/tool_settings.h"

int StageDigitCount(int game_table) {
    if (game_table == kGameTableRe5) return 3;
    if (game_table == kGameTableRe6) return 4;
    return 0;
}

bool StageNumberFits(int stage_number, int digit_count) {
    if (stage_number < 0) return false;
    // Any count other than 3 gets the 4-digit limit: 1000 fits 4 digits but not 3.
    return digit_count == 3 ? stage_number <= 999 : stage_number <= 9999;
}

void RenameStageNumber(std::string& text, std::size_t position) {
    const int digits = StageDigitCount(Tool().gameTable);
    if (digits == 0 || !StageNumberFits(Tool().stageNumber, digits)) return;
    const std::size_t first = position + 1;
    // A number cut short by the end of the text is left alone: "s12" with 3 digits is unchanged.
    if (first + static_cast<std::size_t>(digits) > text.size()) return;
    for (std::size_t i = first; i < first + static_cast<std::size_t>(digits); ++i) {
        if (text[i] < '0' || text[i] > '9') return;
    }
    char number[8];
    // The number fits, so snprintf writes exactly digits characters: stage 7 with 3 digits turns
    // "s100" into "s007".
    std::snprintf(number, sizeof number, "%0*d", digits, Tool().stageNumber);
    text.replace(first, static_cast<std::size_t>(digits), number, static_cast<std::size_t>(digits));
}

bool IsStageRenamingExtension(std::string_view ext, std::string_view name) {
    auto contains = [&](std::string_view part) { return name.find(part) != std::string_view::npos; };
    if (ext == "sdl") return !contains("light") && !contains("effect\\sdl");
    if (ext == "lmt") return !contains("chara") && !contains("ingame");
    if (ext == "efl") return contains("auto");
    static constexpr std::array<std::string_view, 16> kPlain = {"lot", "stq", "hkx", "lnk",     "lsp", "bgm",
                                                                "nav", "ahc", "glp", "lku",     "fsm", "sce",
                                                                "way", "prp", "zon", "45E867D7"};
    for (std::string_view candidate : kPlain) {
        if (ext == candidate) return true;
    }
    return ext == "622FA3C9";
}

void RenameStageInName(std::string& name) {
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] == 's') RenameStageNumber(name, i);
    }
}
