// LOT placement list to text: the entries are read into their values first, then written.
#include <algorithm>

#include "arc_tool/converters/float_text.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/lot/lot_layout.h"
#include "arc_tool/converters/lot/lot_text.h"
#include "arc_tool/converters/resource_bytes.h"
#include "arc_tool/converters/side_text.h"

namespace {

// The bytes of one entry besides its type-specific bytes and its two texts.
constexpr std::size_t kFixedEntryBytes = 132;

// Reads the entries one after another, from the first one on.
class EntryReader {
  public:
    // The reader keeps a reference to bytes, which must outlive it; at_ starts just past the
    // header (magic, version, count) and only grows as entries are read one after another.
    explicit EntryReader(const ResourceBytes& bytes) : bytes_(bytes) {}

    // False at a fault, which entries holds; entry then holds what was read of the entry.
    bool ReadNext(LotEntries& entries, LotEntryValues& entry) {
        // The entry is cleared first, so that after a fault it holds only what this call read: at
        // a bad type its number and type, at a short field the fields before it.
        entry = LotEntryValues{};
        // Number and type come first, 4 bytes each; fewer than 8 bytes left is a fault before
        // anything of the entry is known.
        if (!bytes_.Has(at_, 8)) return Fault(entries, LotEntries::Fault::kPastTheEnd);
        entry.number = bytes_.U32(at_);
        entry.type = bytes_.U32(at_ + 4);
        at_ += 8;
        // The type decides how many type-specific bytes follow; a negative count marks a type that
        // the listing cannot read, and faultType keeps it for the message, as in "Unsupported type
        // 7".
        const int extra = LotExtraByteCount(static_cast<std::int32_t>(entry.type));
        if (extra < 0) {
            entries.faultType = static_cast<std::int32_t>(entry.type);
            return Fault(entries, LotEntries::Fault::kUnsupportedType);
        }
        // Everything but the two texts must be there; the texts are checked as they are read.
        if (!bytes_.Has(at_, kFixedEntryBytes - 8 + static_cast<std::size_t>(extra)))
            return Fault(entries, LotEntries::Fault::kPastTheEnd);
        // The type-specific bytes stand right after the type, extra1 at the lowest offset.
        for (int i = 0; i < extra; ++i) entry.extra[static_cast<std::size_t>(i)] = bytes_.U8(at_++);
        // The fields follow in the order of kLotFields and each checks its own bytes, since the
        // texts make the length of an entry known only as they are read.
        for (std::size_t i = 0; i < kLotFieldCount; ++i) {
            if (!ReadField(i, entry)) return Fault(entries, LotEntries::Fault::kPastTheEnd);
        }
        return true;
    }

  private:
    // Sets the fault kind and returns false, so that each check can end ReadNext in one return.
    static bool Fault(LotEntries& entries, LotEntries::Fault fault) {
        entries.fault = fault;
        return false;
    }

    // Reads field index at at_ and moves past it; false when its bytes run past the end. i32 and
    // f32 keep the 4 bytes as they are, so a float stays as its bits; a byte is stored
    // zero-extended, 0 to 255.
    bool ReadField(std::size_t index, LotEntryValues& entry) {
        switch (kLotFields[index].kind) {
            case LotField::i32:
            case LotField::f32:
                if (!bytes_.Has(at_, 4)) return false;
                entry.values[index] = bytes_.U32(at_);
                at_ += 4;
                return true;
            case LotField::i8:
                if (!bytes_.Has(at_, 1)) return false;
                entry.values[index] = bytes_.U8(at_);
                at_ += 1;
                return true;
            case LotField::text: {
                std::string_view text;
                if (!bytes_.CString(at_, text)) return false;
                // The step is the text's length plus its zero byte, so an empty text takes 1 byte.
                at_ += text.size() + 1;
                entry.texts[LotTextSlot(index)] = text;
                return true;
            }
        }
        return false;
    }

    const ResourceBytes& bytes_;
    std::size_t at_ = kLotHeaderSize;
};

// The low 8 bits read as a signed byte: 200 gives -56, 127 stays 127, 255 gives -1. The reader
// takes back -128 to 255, so either form rebuilds the same byte.
int Signed8(std::uint32_t value) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}

void WriteEntry(const LotEntryValues& entry, std::string& out) {
    // Each entry opens with an empty line. Number and type are printed signed, and %04i counts the
    // sign in its width: number -5 gives [ENTRY-005], 7 gives [ENTRY0007].
    AppendFormatted(out, "\r\n[ENTRY%04i]\r\nint1 = %i\r\n", static_cast<std::int32_t>(entry.number),
                    static_cast<std::int32_t>(entry.type));
    // WriteEntry gets only entries that ReadNext read without a fault, so this count is never
    // negative and the loop lists exactly the bytes that were read.
    const int extra = LotExtraByteCount(static_cast<std::int32_t>(entry.type));
    for (int i = 0; i < extra; ++i)
        AppendFormatted(out, "extra%i = %i\r\n", i + 1, Signed8(entry.extra[static_cast<std::size_t>(i)]));
    for (std::size_t i = 0; i < kLotFieldCount; ++i) {
        const LotFieldRow& field = kLotFields[i];
        const std::uint32_t value = entry.values[i];
        switch (field.kind) {
            case LotField::i32:
                AppendFormatted(out, "%s = %i\r\n", field.key, static_cast<std::int32_t>(value));
                break;
            case LotField::i8:
                AppendFormatted(out, "%s = %i\r\n", field.key, Signed8(value));
                break;
            case LotField::f32:
                out.append(field.key).append(" = ");
                AppendFloatText(out, value, 10);  // "%.10f" where that reads back to the same bits
                out += "\r\n";
                break;
            case LotField::text: {
                const std::string& text = entry.texts[LotTextSlot(i)];
                // Type always gets a line, even when empty ("Type = "); string1 gets none when
                // empty, and the reader's check of a counted text excuses string1 alone.
                const bool is_type = std::string_view(field.key) == "Type";
                if (text.empty() && !is_type) break;  // an empty string1 has no line
                out.append(field.key).append(" = ").append(text);
                // The reader passes over a note in brackets after the Type value, so the note
                // never reaches a rebuilt list.
                if (is_type) AppendEnemyName(text, out);
                out += "\r\n";
                break;
            }
        }
    }
}

}  // namespace

// Reads the header, then up to count entries, stopping at the first fault; the result carries the
// fault kind with the entries read up to it.
LotEntries ReadLotEntries(std::span<const std::uint8_t> list) {
    LotEntries entries;
    const ResourceBytes bytes(list, false);
    // The first bytes must equal kLotMagic exactly; a list shorter than 4 bytes fails here too,
    // not as a short header.
    if (!bytes.Has(0, 4) || !std::equal(kLotMagic.begin(), kLotMagic.end(), list.begin())) {
        entries.fault = LotEntries::Fault::kNoMagic;
        return entries;
    }
    // A list with the magic but cut inside version or count is kShortHeader.
    if (!bytes.Has(0, kLotHeaderSize)) {
        entries.fault = LotEntries::Fault::kShortHeader;
        return entries;
    }
    entries.version = bytes.U32(4);
    entries.count = bytes.U32(8);
    // Each entry takes at least 132 bytes, so a damaged count ends at the end of the data.
    EntryReader reader(bytes);
    // The entry is kept even when its read failed, so entries.size() is the 1-based number of the
    // entry at fault: a count of 3 with two entries in the data ends with 3 entries, listed as
    // "Entry 3 of 3".
    for (std::uint32_t i = 0; i < entries.count; ++i) {
        LotEntryValues entry;
        const bool read = reader.ReadNext(entries, entry);
        entries.entries.push_back(std::move(entry));
        if (!read) break;
    }
    return entries;
}

LotListing ListLotEntries(std::span<const std::uint8_t> list, std::string_view name) {
    LotListing listing;
    const std::string entry_name(name);
    // Any fault gives an error and no text, so a damaged list is never listed in part.
    const LotEntries read = ReadLotEntries(list);
    switch (read.fault) {
        case LotEntries::Fault::kNoMagic:
            listing.error = "Error: Magic is not correct for LOT file.\n";
            return listing;
        case LotEntries::Fault::kShortHeader:
            listing.error =
                FormattedText("Error: LOT file %s is too short for its header.\n", entry_name.c_str());
            return listing;
        case LotEntries::Fault::kUnsupportedType:
            listing.error =
                FormattedText("Unsupported type %i with LOT file %s\n", read.faultType, entry_name.c_str());
            return listing;
        case LotEntries::Fault::kPastTheEnd:
            listing.error =
                FormattedText("Error: Entry %u of %u in LOT file %s reaches past the end of its data.\n",
                              static_cast<unsigned>(read.entries.size()), read.count, entry_name.c_str());
            return listing;
        case LotEntries::Fault::kNone:
            break;
    }
    std::string& out = listing.text;
    // The count line makes the reader hold the text to every line the listing writes; version and
    // count print unsigned, so 0xFFFFFFFF shows as 4294967295.
    AppendFormatted(out, "LOT (v1)\r\nversion = %u\r\ncount = %u\r\n", read.version, read.count);
    for (const LotEntryValues& entry : read.entries) WriteEntry(entry, out);
    listing.ok = true;
    return listing;
}

// Reads the rebuilt bytes as the listing would and compares them with the values the text gave:
// header version, entry count, then each entry whole, texts and the full extra array included (the
// unused bytes are 0 on both sides).
std::optional<std::string> LotReadBackFault(const LotRebuild& rebuild) {
    const LotEntries read = ReadLotEntries(rebuild.list);
    switch (read.fault) {
        case LotEntries::Fault::kNone:
            break;
        case LotEntries::Fault::kUnsupportedType:
            return FormattedText("entries of type %i are not read", read.faultType);
        case LotEntries::Fault::kPastTheEnd:
            return FormattedText("entry %u of %u reaches past the end of the list",
                                 static_cast<unsigned>(read.entries.size()), read.count);
        // Left here are kNoMagic and kShortHeader: the header that the rebuild wrote did not read
        // back.
        default:
            return std::string("its header is not read as written");
    }
    if (read.version != rebuild.version) return std::string("its version reads back as another");
    if (read.entries.size() != rebuild.entries.size())
        return FormattedText("it reads back with %u entries, not %u",
                             static_cast<unsigned>(read.entries.size()),
                             static_cast<unsigned>(rebuild.entries.size()));
    // Entries are compared in order; the first that differs is named by the number the rebuild
    // gave it, which MakeNumbersUnique may have changed from the text's.
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        if (read.entries[i] != rebuild.entries[i])
            return FormattedText("[ENTRY%04i] reads back with other values",
                                 static_cast<std::int32_t>(rebuild.entries[i].number));
    }
    return std::nullopt;
}
