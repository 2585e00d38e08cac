// LOT placement list to text.
#include <algorithm>

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/lot/lot_layout.h"
#include "arc_tool/converters/lot/lot_text.h"
#include "arc_tool/converters/resource_bytes.h"
#include "arc_tool/converters/side_text.h"

namespace {

// The bytes of one entry besides its type-specific bytes and its two texts.
constexpr std::size_t kFixedEntryBytes = 132;

enum class EntryResult { written, truncated, unsupported_type };

// Writes the entries one after another, from the first one on.
class EntryWriter {
  public:
    EntryWriter(const ResourceBytes& bytes, std::string& out) : bytes_(bytes), out_(out) {}

    std::int32_t Type() const { return type_; }

    EntryResult WriteNext() {
        if (!bytes_.Has(at_, 8)) return EntryResult::truncated;
        const auto number = static_cast<std::int32_t>(bytes_.U32(at_));
        type_ = static_cast<std::int32_t>(bytes_.U32(at_ + 4));
        AppendFormatted(out_, "\r\n[ENTRY%04i]\r\nint1 = %i\r\n", number, type_);
        at_ += 8;
        const int extra = LotExtraByteCount(type_);
        if (extra < 0) return EntryResult::unsupported_type;
        // Everything but the two texts must be there; the texts are checked as they are read.
        if (!bytes_.Has(at_, kFixedEntryBytes - 8 + static_cast<std::size_t>(extra)))
            return EntryResult::truncated;
        for (int i = 1; i <= extra; ++i) AppendFormatted(out_, "extra%i = %i\r\n", i, Signed8(at_++));
        for (const LotFieldRow& field : kLotFields) {
            if (!WriteField(field)) return EntryResult::truncated;
        }
        return EntryResult::written;
    }

  private:
    int Signed8(std::size_t at) const { return static_cast<std::int8_t>(bytes_.U8(at)); }

    bool WriteField(const LotFieldRow& field) {
        switch (field.kind) {
            case LotField::i32:
                if (!bytes_.Has(at_, 4)) return false;
                AppendFormatted(out_, "%s = %i\r\n", field.key, static_cast<std::int32_t>(bytes_.U32(at_)));
                at_ += 4;
                return true;
            case LotField::i8:
                if (!bytes_.Has(at_, 1)) return false;
                AppendFormatted(out_, "%s = %i\r\n", field.key, Signed8(at_));
                at_ += 1;
                return true;
            case LotField::f32:
                if (!bytes_.Has(at_, 4)) return false;
                AppendFormatted(out_, "%s = %.10f\r\n", field.key, static_cast<double>(bytes_.F32(at_)));
                at_ += 4;
                return true;
            case LotField::text:
                return WriteText(field);
        }
        return false;
    }

    bool WriteText(const LotFieldRow& field) {
        std::string_view text;
        if (!bytes_.CString(at_, text)) return false;
        at_ += text.size() + 1;
        const bool is_type = std::string_view(field.key) == "Type";
        if (text.empty() && !is_type) return true;  // an empty string1 has no line
        out_.append(field.key).append(" = ").append(text);
        if (is_type) AppendEnemyName(text, out_);
        out_ += "\r\n";
        return true;
    }

    const ResourceBytes& bytes_;
    std::string& out_;
    std::size_t at_ = kLotHeaderSize;
    std::int32_t type_ = 0;
};

}  // namespace

LotListing ListLotEntries(std::span<const std::uint8_t> list, std::string_view name) {
    LotListing listing;
    const ResourceBytes bytes(list, false);
    const std::string entry_name(name);
    if (!bytes.Has(0, 4) || !std::equal(kLotMagic.begin(), kLotMagic.end(), list.begin())) {
        listing.error = "Error: Magic is not correct for LOT file.\n";
        return listing;
    }
    if (!bytes.Has(0, kLotHeaderSize)) {
        listing.error =
            FormattedText("Error: LOT file %s is too short for its header.\n", entry_name.c_str());
        return listing;
    }
    const std::uint32_t count = bytes.U32(8);
    std::string& out = listing.text;
    AppendFormatted(out, "LOT (v1)\r\nversion = %u\r\ncount = %u\r\n", bytes.U32(4), count);

    // Each entry takes at least 132 bytes, so a damaged count ends at the end of the data.
    EntryWriter writer(bytes, out);
    for (std::uint32_t i = 0; i < count; ++i) {
        const EntryResult result = writer.WriteNext();
        if (result == EntryResult::written) continue;
        listing.text.clear();
        listing.error =
            result == EntryResult::unsupported_type
                ? FormattedText("Unsupported type %i with LOT file %s\n", writer.Type(), entry_name.c_str())
                : FormattedText("Error: Entry %u of %u in LOT file %s reaches past the end of its data.\n",
                                i + 1, count, entry_name.c_str());
        return listing;
    }
    listing.ok = true;
    return listing;
}
