/*
 * Lookup tables for LOT entries: how many type-specific bytes each entry type carries, and display
 * names for known enemy type ids. Both lookups scan their table linearly and stop at the first
 * match.
 */
#include "arc_tool/converters/lot/lot_layout.h"

namespace {

struct ExtraBytesRow {
    std::int32_t type;
    std::uint8_t count;
};

// Each type appears once, and the counts run from 0 to 30, the value of kMaxLotExtraBytes.
constexpr ExtraBytesRow kExtraBytes[] = {
    {3, 0},  {21, 0}, {29, 0},  {37, 0},  {39, 0}, {40, 0}, {43, 0}, {44, 0}, {73, 0},  {4, 7},  {5, 6},
    {6, 6},  {8, 9},  {9, 9},   {56, 9},  {10, 2}, {11, 2}, {14, 4}, {20, 4}, {22, 4},  {24, 4}, {25, 4},
    {28, 4}, {65, 4}, {19, 11}, {23, 30}, {27, 1}, {34, 8}, {35, 5}, {45, 5}, {66, 29},
};

struct EnemyNameRow {
    const char* type;
    const char* name;
};

constexpr EnemyNameRow kEnemyNames[] = {
    {"em0100", "Goblin"},
    {"em0102", "Grim goblin"},
    {"em0103", "Goblin shaman"},
    {"em0200", "Wolf"},
    {"em0201", "Direwolf"},
    {"em0203", "Warg"},
    {"em0300", "Skeleton"},
    {"em0400", "Saurian"},
    {"em0401", "Sulfur saurian"},
    {"em0500", "Undead"},
    {"em0600", "Harpy"},
    {"em0601", "Snow harpy"},
    {"em0602", "Succubus"},
    {"em0603", "Gargoyle"},
    {"em0605", "Siren"},
    {"em0700", "Phantom"},
    {"em0701", "Phantasm"},
    {"em0702", "Specter"},
    {"em0900", "Ogre"},
    {"em1000", "Bandit"},
    {"em5000", "Cyclops"},
    {"em5001", "Gorecyclops"},
    {"em5100", "Golem"},
    {"em5101", "Metal golem"},
    {"em5101_00", "metal golem disc"},
    {"em5200", "Chimera"},
    {"em5201", "Gorechimera"},
    {"em5300", "Hydra"},
    {"em5301", "Archydra"},
    {"em5400", "Griffin"},
    {"em5401", "Cockatrice"},
    {"em5500", "Evil eye"},
    {"em5501", "Vile eye"},
    {"em5800", "Dragon"},
    {"em5900", "Drake"},
    {"em5901", "Wyrm"},
    {"em5902", "Wyvern"},
    {"em6000", "Wight"},
    {"em6001", "Lich"},
    {"em7000", "Daimon"},
};

}  // namespace

// A type missing from the table gives -1, e.g. type 4 gives 7 while type 1 gives -1; a negative
// result marks an entry that cannot be read, not a size.
int LotExtraByteCount(std::int32_t type) {
    for (const ExtraBytesRow& row : kExtraBytes) {
        if (row.type == type) return row.count;
    }
    return -1;
}

// Only a match of the whole id adds a name: "em5101" gives " (Metal golem)", "em5101_00" has its
// own row, and "em51" adds nothing.
void AppendEnemyName(std::string_view type, std::string& out) {
    for (const EnemyNameRow& row : kEnemyNames) {
        if (type == row.type) {
            out.append(" (").append(row.name).append(")");
            return;
        }
    }
}
