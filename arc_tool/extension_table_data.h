// The per-game lists behind the extension table, in load order (private to the table unit and
// its tests). A row's hash is its given hash text when it has one, else the type hash of its
// class name; a row with neither has no known hash and is not loaded.
#pragma once

#include <span>
#include <string_view>

struct ExtTableRow {
    std::string_view ext;
    std::string_view className{};  // class whose type hash is the pair's hash, or empty
    std::string_view hashText{};   // hash text stated for the pair, or empty
};

struct ClassNameExtRow {
    std::string_view className;
    std::string_view ext;
};

namespace ext_tables {

extern const std::span<const ExtTableRow> kDragonsDogma;
extern const std::span<const ExtTableRow> kRevelations;         // also Revelations 2
extern const std::span<const ExtTableRow> kResidentEvilHdMore;  // after the Revelations rows
extern const std::span<const ExtTableRow> kResidentEvil5;
extern const std::span<const ExtTableRow> kResidentEvil6;
extern const std::span<const ExtTableRow> kDmc4SpecialMore;  // after the Revelations rows
extern const std::span<const ExtTableRow> kDevilMayCry4;
extern const std::span<const ExtTableRow> kDevilMayCry4Shared;  // only with duplicates allowed
extern const std::span<const ExtTableRow> kLostPlanet;
extern const std::span<const ExtTableRow> kUltimateBva3;

// Dragon's Dogma Online: every pair from a class name; also the source of the class names above.
extern const std::span<const ClassNameExtRow> kDragonsDogmaOnline;

}  // namespace ext_tables
