// The process-wide (extension, hash text) table: 500 slots filled from the first on, the duplicate
// rules, the game loaders and the two lookups. Slots not filled hold empty texts, so the empty
// extension and the empty hash text always count as defined.
#include "arc_tool/extension_tables.h"

#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "arc_tool/extension_table_data.h"
#include "arc_tool/type_hash.h"

namespace {

// These are the limits AddIfHashIsNew checks: an extension of up to 255 characters and a hash text
// of up to eight. A longer text gets the pair refused, not cut.
constexpr std::size_t kMaxExtLength = 255;
constexpr std::size_t kHashTextLength = 8;

struct ExtHashPair {
    std::string ext;
    std::string hashText;
};

// Slots below g_pairCount hold the pairs in the order they were added. The rest hold empty
// strings, which IsExtDefined and IsHashDefined treat as defined.
std::array<ExtHashPair, kExtTableSlots> g_pairs;
int g_pairCount = 0;
// Null until SetExtTableLog is called; until then Log drops every message.
ExtLogFunction g_log = nullptr;

void Log(const char* text) {
    if (g_log != nullptr) g_log(text);
}

// Logs format with the one text argument filled in; the text may be longer than any fixed buffer.
void LogWithText(const char* format, std::string_view text) {
    // This first call only measures: with a null buffer and size 0, snprintf returns the length it
    // would write. %.*s takes the length as an int, so the view need not end in a NUL.
    const int size = std::snprintf(nullptr, 0, format, static_cast<int>(text.size()), text.data());
    if (size < 0) return;
    // One more byte holds the NUL that snprintf writes; pop_back drops it so c_str gives exactly
    // the message.
    std::string message(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(message.data(), message.size(), format, static_cast<int>(text.size()), text.data());
    message.pop_back();
    Log(message.c_str());
}

std::span<ExtHashPair> FilledPairs() {
    return std::span(g_pairs).first(static_cast<std::size_t>(g_pairCount));
}

// Rules 2 and 3 of adding a pair, once the extension has passed its own check.
void AddIfHashIsNew(std::string_view ext, std::string_view hash_text) {
    // A known hash is refused first, then a full table, then over-long texts. Of these three
    // messages, only the first is hidden by the quiet setting.
    if (IsHashDefined(hash_text)) {
        if (!ExtSettings().quietExtLoading)
            LogWithText("Error: Tried to add hash %.*s which has already been defined!\n", hash_text);
        return;
    }
    // Never reached by the games' lists (the largest fills 408 slots); refused rather than cut.
    if (g_pairCount == kExtTableSlots) {
        LogWithText("Error: Tried to add ext %.*s but the extension table is full!\n", ext);
        return;
    }
    if (ext.size() > kMaxExtLength || hash_text.size() > kHashTextLength) {
        LogWithText("Error: Tried to add ext %.*s which is longer than its field!\n", ext);
        return;
    }
    g_pairs[static_cast<std::size_t>(g_pairCount)] = {std::string(ext), std::string(hash_text)};
    ++g_pairCount;
}

void RefuseDuplicateExt(std::string_view ext) {
    if (!ExtSettings().quietExtLoading)
        LogWithText("Error: Tried to add ext %.*s which has already been defined!\n", ext);
}

// A row's hash text: the stated one, else the type hash of its class, else none (not loaded).
std::string RowHashText(const ExtTableRow& row) {
    // The stated text wins: {"lot", "rLayout", "15302EF4"} gives "15302EF4", and the class is not
    // hashed.
    if (!row.hashText.empty()) return std::string(row.hashText);
    if (!row.className.empty()) return HashText(TypeHashOfClassName(row.className));
    return {};
}

void AddRows(std::span<const ExtTableRow> rows) {
    for (const ExtTableRow& row : rows) {
        const std::string hash_text = RowHashText(row);
        // A row with no known hash is passed over here. Adding it would log a refusal, since the
        // empty hash text counts as defined.
        if (!hash_text.empty()) AddExtHash(row.ext, hash_text);
    }
}

void LoadDragonsDogma() {
    AddRows(ext_tables::kDragonsDogma);
    Log("Loaded Dragon's Dogma extensions.\n");
}

void LoadDragonsDogmaOnline() {
    for (const ClassNameExtRow& row : ext_tables::kDragonsDogmaOnline)
        AddClassNameExt(row.className, row.ext);
    Log("Loaded Dragon's Dogma Online extensions.\n");
}

void LoadResidentEvilHd() {
    AddRows(ext_tables::kRevelations);
    AddRows(ext_tables::kResidentEvilHdMore);
    Log("Loaded Resident Evil HD extensions.\n");
}

void LoadResidentEvil5() {
    AddRows(ext_tables::kResidentEvil5);
    Log("Loaded Resident Evil 5 extensions.\n");
}

void LoadResidentEvil6() {
    AddRows(ext_tables::kResidentEvil6);
    Log("Loaded Resident Evil 6 extensions.\n");
}

void LoadRevelations() {
    AddRows(ext_tables::kRevelations);
    Log("Loaded Resident Evil Revelations extensions.\n");
}

void LoadRevelations2() {
    AddRows(ext_tables::kRevelations);
    Log("Loaded Resident Evil Revelations 2 extensions.\n");
}

void LoadDevilMayCry4() {
    AddRows(ext_tables::kDevilMayCry4);
    // The shared rows repeat extensions, the empty one included, so they are loaded only when
    // AddExtHash lets a defined extension through.
    if (ExtSettings().allowDuplicateExt) {
        Log("Loading shared Devil May Cry 4 extensions.\n");
        AddRows(ext_tables::kDevilMayCry4Shared);
    }
    Log("Loaded Devil May Cry 4 extensions.\n");
}

void LoadDmc4SpecialEdition() {
    AddRows(ext_tables::kRevelations);
    AddRows(ext_tables::kDmc4SpecialMore);
    Log("Loaded DMC4 Special Edition extensions.\n");
}

void LoadLostPlanet() {
    AddRows(ext_tables::kLostPlanet);
    Log("Loaded Lost Planet extensions.\n");
}

void LoadUltimateBva3() {
    AddRows(ext_tables::kUltimateBva3);
    Log("Loaded Ultimate Brimsel vs Ardanex 3 extensions.\n");
}

void LoadAllGames() {
    // Set before the overlapping lists below, so their refused duplicates go unlogged; the flag
    // stays set after this call. The first list to add an extension or hash keeps it, so Dragon's
    // Dogma pairs win the lookups.
    ExtSettings().quietExtLoading = true;
    LoadDragonsDogma();
    LoadResidentEvilHd();
    LoadResidentEvilHd();
    LoadResidentEvil5();
    LoadResidentEvil6();
    LoadRevelations();
    LoadRevelations2();
    LoadDevilMayCry4();
    LoadUltimateBva3();
}

}  // namespace

void SetExtTableLog(ExtLogFunction log) {
    g_log = log;
}

ExtTableSettings& ExtSettings() {
    static ExtTableSettings settings;
    return settings;
}

void ClearExtTable() {
    // Every slot is emptied, not only the filled ones, so the unfilled-slot rule of the two checks
    // holds again.
    for (ExtHashPair& pair : g_pairs) pair = {};
    g_pairCount = 0;
}

bool IsExtDefined(std::string_view ext) {
    // While a slot is free, the empty extension counts as defined. Once all 500 are filled, only a
    // pair whose extension is empty makes it so.
    if (ext.empty() && g_pairCount < kExtTableSlots) return true;  // an unfilled slot
    for (const ExtHashPair& pair : FilledPairs())
        if (pair.ext == ext) return true;
    return false;
}

bool IsHashDefined(std::string_view hash_text) {
    if (hash_text.empty() && g_pairCount < kExtTableSlots) return true;  // an unfilled slot
    for (const ExtHashPair& pair : FilledPairs())
        if (pair.hashText == hash_text) return true;
    return false;
}

void AddExtHash(std::string_view ext, std::string_view hash_text) {
    // With duplicates allowed only the hash check remains, so one extension can have several
    // hashes, but one hash never gets two extensions.
    if (IsExtDefined(ext) && !ExtSettings().allowDuplicateExt) {
        RefuseDuplicateExt(ext);
        return;
    }
    AddIfHashIsNew(ext, hash_text);
}

void AddClassNameExt(std::string_view class_name, std::string_view ext) {
    // This class-name path is stricter than AddExtHash: a defined extension is refused whatever
    // allowDuplicateExt says.
    const std::string hash_text = HashText(TypeHashOfClassName(class_name));
    if (IsExtDefined(ext)) {  // even with duplicates allowed
        RefuseDuplicateExt(ext);
        return;
    }
    AddIfHashIsNew(ext, hash_text);
}

int ExtPairCount() {
    return g_pairCount;
}

void LoadExtTableForGame(int game_table) {
    // Each call starts from an empty table; numbers 2 and 3 load the same lists.
    ClearExtTable();
    switch (game_table) {
        case 0:
            LoadDragonsDogma();
            break;
        case 1:
            LoadDragonsDogmaOnline();
            break;
        case 2:
        case 3:
            LoadResidentEvilHd();
            break;
        case 4:
            LoadResidentEvil5();
            break;
        case 5:
            LoadResidentEvil6();
            break;
        case 6:
            LoadRevelations();
            break;
        case 7:
            LoadRevelations2();
            break;
        case 8:
            LoadDevilMayCry4();
            break;
        case 9:
            LoadDmc4SpecialEdition();
            break;
        case 10:
            LoadLostPlanet();
            break;
        case 11:
            LoadUltimateBva3();
            break;
        case 12:
            LoadAllGames();
            break;
        default:
            break;  // no game: the table stays empty
    }
}

std::string HashTextToExt(std::string_view hash_text) {
    // The first pair added wins, so among duplicates the earliest-loaded list decides. An unknown
    // hash comes back as itself, and EntryExtText then uses it as the file's extension.
    for (const ExtHashPair& pair : FilledPairs())
        if (pair.hashText == hash_text) return pair.ext;
    return std::string(hash_text);
}

std::string ExtToHashText(std::string_view ext) {
    for (const ExtHashPair& pair : FilledPairs())
        if (pair.ext == ext) return pair.hashText;
    return std::string(ext);
}
