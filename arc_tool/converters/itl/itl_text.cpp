/*
 * Turns an ITL item list into its text form: a header line with the item count, then one section
 * per 128-byte record. ListItlItems checks the magic and the bounds, then heads each section with
 * the item's position and any name ItlItemName knows. AppendRecord walks kFields and prints each
 * field at a running offset, so the field table is itself the record layout. RecordWidth checks at
 * compile time that the table's widths add up to kItlRecordSize.
 */
#include "arc_tool/converters/itl/itl_text.h"

#include "arc_tool/converters/float_text.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/resource_bytes.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/text_bytes.h"

namespace {

constexpr std::uint32_t kItlMagic = 0x324C5449;  // "ITL2"
// The count is a u16 at this offset.
constexpr std::size_t kItemCountAt = 8;
// The header is the magic, four bytes, the u16 count at 8 and four more bytes, 14 in all; records
// follow it without padding.
constexpr std::size_t kFirstRecordAt = 14;

// Items from this position on have no name.
constexpr unsigned kNamedItems = 1901;

struct ItemName {
    unsigned position;
    const char* name;
};

// The names we know, by position in the list; the others are headed by their position alone.
constexpr ItemName kItemNames[] = {
    {0, "Airtight Flask"},
    {1, "Scrag of Beast"},
    {2, "Beast-Steak"},
    {1900, "Shield Enchanter's Band"},
};

// Each kind fixes both the width read and the print format in AppendRecord; hex4 is four bytes
// printed as hex.
enum class ItlField : std::uint8_t { s8, s16, s32, s64, f32, hex4 };

// f32 and hex4 fall to the default of 4, so a new kind of another width needs its own case here.
constexpr std::size_t Width(ItlField kind) {
    switch (kind) {
        case ItlField::s8:
            return 1;
        case ItlField::s16:
            return 2;
        case ItlField::s64:
            return 8;
        default:
            return 4;
    }
}

struct ItlFieldRow {
    const char* key;
    ItlField kind;
};

// The record's fields back to back, in record order (multi-byte fields are not aligned).
constexpr ItlFieldRow kFields[] = {
    {"unknown37", ItlField::s16},       {"unknown38", ItlField::s32},   {"physicalDef", ItlField::s8},
    {"magicalDef", ItlField::s16},      {"unknown1", ItlField::s8},     {"unknown2", ItlField::s8},
    {"unknown3", ItlField::s8},         {"unknown4", ItlField::s8},     {"unknown5", ItlField::s8},
    {"unknown6", ItlField::s8},         {"unknown7", ItlField::s8},     {"unknown8", ItlField::s8},
    {"unknown9", ItlField::s8},         {"unknown10", ItlField::s8},    {"unknown11", ItlField::s8},
    {"unknown12", ItlField::s8},        {"unknown13", ItlField::s8},    {"unknown14", ItlField::s8},
    {"unknown15", ItlField::s8},        {"pierceRes", ItlField::s8},    {"strikeRes", ItlField::s8},
    {"fireRes", ItlField::s8},          {"iceRes", ItlField::s8},       {"lightningRes", ItlField::s8},
    {"lightRes", ItlField::s8},         {"darkRes", ItlField::s8},      {"unknown16", ItlField::s8},
    {"unknown17", ItlField::s8},        {"unknown18", ItlField::s8},    {"unknown19", ItlField::s8},
    {"unknown20", ItlField::s8},        {"knockdownRes", ItlField::s8}, {"staggerRes", ItlField::s8},
    {"resistMisc1", ItlField::s8},      {"poisonRes", ItlField::s8},    {"torporRes", ItlField::s8},
    {"resistMisc4", ItlField::s8},      {"sleepRes", ItlField::s8},     {"resistMisc6", ItlField::s8},
    {"resistMisc7", ItlField::s8},      {"resistMisc8", ItlField::s8},  {"silencingRes", ItlField::s8},
    {"skillStiflingRes", ItlField::s8}, {"curseRes", ItlField::s8},     {"resistMisc12", ItlField::s8},
    {"loweredStr", ItlField::s8},       {"loweredDef", ItlField::s8},   {"loweredMagic", ItlField::s8},
    {"loweredMagicDef", ItlField::s8},  {"indexValue", ItlField::s8},   {"classReq1", ItlField::s8},
    {"classReq2", ItlField::s8},        {"classReq3", ItlField::s8},    {"classReq4", ItlField::s8},
    {"unknown21", ItlField::s8},        {"unknown22", ItlField::s8},    {"unknown23", ItlField::s8},
    {"modelID1", ItlField::hex4},       {"modelID2", ItlField::hex4},   {"weight", ItlField::f32},
    {"unknown26", ItlField::s8},        {"unknown27", ItlField::s8},    {"unknown28", ItlField::s8},
    {"unknown29", ItlField::s8},        {"sellValue", ItlField::s32},   {"unknown30", ItlField::s64},
    {"unknown31", ItlField::s64},       {"unknown32", ItlField::s64},   {"unknown33", ItlField::s64},
    {"unknown34", ItlField::s64},       {"unknown35", ItlField::s16},   {"unknown36", ItlField::s32},
};

// Evaluated by the static_assert below, so an edited kFields that no longer covers exactly 128
// bytes fails to compile.
constexpr std::size_t RecordWidth() {
    std::size_t width = 0;
    for (const ItlFieldRow& row : kFields) width += Width(row.kind);
    return width;
}
static_assert(RecordWidth() == kItlRecordSize, "the fields fill the 128-byte record");

// Reads each field at at and then advances at by the field's width, so offsets come only from
// table order. The casts make the byte pattern print with its sign, e.g. the byte 200 prints as
// -56.
void AppendRecord(std::string& out, const ResourceBytes& bytes, std::size_t at, ItlFloatForm floats) {
    for (const ItlFieldRow& row : kFields) {
        switch (row.kind) {
            case ItlField::s8:
                AppendFormatted(out, "%s = %i\r\n", row.key, static_cast<std::int8_t>(bytes.U8(at)));
                break;
            case ItlField::s16:
                AppendFormatted(out, "%s = %i\r\n", row.key, static_cast<std::int16_t>(bytes.U16(at)));
                break;
            case ItlField::s32:
                AppendFormatted(out, "%s = %i\r\n", row.key, static_cast<std::int32_t>(bytes.U32(at)));
                break;
            case ItlField::s64:
                // long long with %lli keeps the full 64-bit range, e.g. all-ones prints -1.
                AppendFormatted(out, "%s = %lli\r\n", row.key, static_cast<long long>(bytes.U64(at)));
                break;
            case ItlField::f32:
                out.append(row.key).append(" = ");
                // kSixDecimals always prints %f, which may lose bits (a tiny weight prints
                // 0.000000); it exists so that an unedited text from an earlier version still
                // compares equal.
                if (floats == ItlFloatForm::kExact) {
                    AppendFloatText(out, bytes.U32(at), 6);  // "%f" where that reads back to the same bits
                } else {
                    AppendFormatted(out, "%f", static_cast<double>(bytes.F32(at)));
                }
                out += "\r\n";
                break;
            case ItlField::hex4:
                AppendFormatted(out, "%s = %s\r\n", row.key,
                                U32ToHexText(false, bytes.Bytes().data() + at).c_str());
                break;
        }
        at += Width(row.kind);
    }
}

}  // namespace

// Positions from kNamedItems on return nullptr before any search; below it, a linear search of
// kItemNames also gives nullptr for a position not in the table.
const char* ItlItemName(unsigned position) {
    if (position >= kNamedItems) return nullptr;
    for (const ItemName& item : kItemNames) {
        if (item.position == position) return item.name;
    }
    return nullptr;
}

// On failure only error is set and text stays empty; ok is set only after every record is
// appended.
ItlListing ListItlItems(std::span<const std::uint8_t> list, std::string_view name, ItlFloatForm floats) {
    ItlListing listing;
    const ResourceBytes bytes(list, false);
    // Fewer than 14 bytes and a wrong magic fail with the same message, e.g. a 13-byte "ITL2"
    // header.
    if (!bytes.Has(0, kFirstRecordAt) || bytes.U32(0) != kItlMagic) {
        listing.error = "Error: Size or magic is not correct for ITL file.\n";
        return listing;
    }
    // count can reach 65535. HasItems checks that count records of 128 bytes fit after the header,
    // so 65535 with data for one record is refused before any record is read.
    const unsigned count = bytes.U16(kItemCountAt);
    if (!bytes.HasItems(kFirstRecordAt, count, kItlRecordSize)) {
        listing.error = FormattedText("Error: The %u items of %s reach past the end of the ITL file.\n",
                                      count, std::string(name).c_str());
        return listing;
    }
    std::string& out = listing.text;
    // About 1300 characters per record is only a size guess to cut reallocations.
    out.reserve(64 + count * 1300);
    AppendFormatted(out, "ITL\r\nitemCount = %u\r\n", count);
    for (unsigned i = 0; i < count; ++i) {
        const char* item_name = ItlItemName(i);
        if (item_name != nullptr) {
            // %04u pads to four digits, e.g. 3 gives Item0003; the name follows "#".
            AppendFormatted(out, "\r\n[Item%04u] #%s\r\n", i, item_name);
        } else {
            AppendFormatted(out, "\r\n[Item%04u]\r\n", i);
        }
        AppendRecord(out, bytes, kFirstRecordAt + i * kItlRecordSize, floats);
    }
    listing.ok = true;
    return listing;
}
