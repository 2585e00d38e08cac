// Any bytes as a LOT placement list for the text listing, and as a text to rebuild a list from.
// A list that lists without error is rebuilt from its own text too, and when the rebuild takes the
// text, with the same entries and values, every float's bits included (but for entry numbers given
// twice, which are made unique, and texts with blanks, tabs or line ends, which the text cannot
// carry). A text that the rebuild takes
// gives a list that the listing reads back with the values the text gave, and whose listing says
// what the text said (text_forms.h): the same entries with the same numbers, every line of the
// text in its entry with the same value, and no line missing that a text with a count line needs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/converters/lot/lot_layout.h"
#include "arc_tool/converters/lot/lot_text.h"
#include "fuzz/text_forms.h"

namespace {

using namespace text_forms;

// A LOT text as its lines say it.
struct LotForm {
    std::map<std::string, std::string_view> header;
    struct Entry {
        std::string_view number;
        std::map<std::string, std::string_view> fields;  // by key in lower case; the last line wins
    };
    std::vector<Entry> entries;
};

LotForm ReadForm(std::string_view text) {
    LotForm form;
    const std::vector<std::string_view> lines = Lines(WithoutMark(text));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (Trimmed(line).empty()) continue;
        if (const std::size_t open = line.find("[ENTRY"); open != std::string_view::npos) {
            const std::string_view rest = line.substr(open + 6);
            form.entries.push_back({rest.substr(0, rest.find(']')), {}});
            continue;
        }
        const KeyValue field = SplitAtEquals(line);
        (form.entries.empty() ? form.header : form.entries.back().fields)[Lower(field.key)] = field.value;
    }
    return form;
}

enum class Kind { kI32, kI8, kF32, kText };

Kind KindOf(const std::string& key) {
    if (key == "int1") return Kind::kI32;
    if (key.rfind("extra", 0) == 0) return Kind::kI8;
    for (const LotFieldRow& row : kLotFields) {
        if (Lower(row.key) != key) continue;
        switch (row.kind) {
            case LotField::i32:
                return Kind::kI32;
            case LotField::i8:
                return Kind::kI8;
            case LotField::f32:
                return Kind::kF32;
            case LotField::text:
                return Kind::kText;
        }
    }
    Differs();  // the listing wrote a key it has no field for
}

// The value of a text field: Type without the note in brackets that may follow it.
std::string_view TextValue(const std::string& key, std::string_view value) {
    return key == "type" ? value.substr(0, value.find_first_of(" \t")) : value;
}

bool SameValue(const std::string& key, std::string_view given, std::string_view written) {
    switch (KindOf(key)) {
        case Kind::kI32:
            return SameBits(given, written, 32);
        case Kind::kI8:
            return SameBits(given, written, 8);
        case Kind::kF32:
            return SameFloat(given, written);
        case Kind::kText:
            return TextValue(key, given) == TextValue(key, written);
    }
    return false;
}

void CheckSays(std::string_view given_text, std::string_view written_text) {
    const LotForm given = ReadForm(given_text), written = ReadForm(written_text);
    const bool has_count = given.header.count("count") != 0;
    if (given.entries.size() != written.entries.size()) Differs();
    const auto version = given.header.find("version");
    if (!SameBits(version == given.header.end() ? "0" : version->second, written.header.at("version"), 32))
        Differs();
    if (has_count && !SameBits(given.header.at("count"), written.header.at("count"), 32)) Differs();
    // Numbers given twice are made unique: the others stay as they are.
    std::set<std::uint32_t> numbers;
    bool unique = true;
    for (const LotForm::Entry& entry : given.entries) {
        const std::string number(entry.number);
        unique =
            numbers.insert(static_cast<std::uint32_t>(std::strtoll(number.c_str(), nullptr, 10))).second &&
            unique;
    }
    for (std::size_t i = 0; i < given.entries.size(); ++i) {
        const LotForm::Entry &g = given.entries[i], &w = written.entries[i];
        if (unique && !SameBits(g.number, w.number, 32)) Differs();
        for (const auto& [key, value] : w.fields) {
            const auto found = g.fields.find(key);
            if (found == g.fields.end()) {
                // A line that a text with a count line must give; without one, a missing line is 0.
                if (has_count) Differs();
                if (!SameValue(key, KindOf(key) == Kind::kText ? "" : "0", value)) Differs();
            } else if (!SameValue(key, found->second, value)) {
                Differs();
            }
        }
        for (const auto& [key, value] : g.fields) {
            // The listing leaves out only an empty string1.
            if (w.fields.count(key) == 0 && !(key == "string1" && value.empty())) Differs();
        }
    }
}

void CheckReadsBack(const LotRebuild& rebuild) {
    if (rebuild.ok && LotReadBackFault(rebuild)) __builtin_trap();
}

void CheckListingComesBack(std::span<const std::uint8_t> list, const LotListing& listing) {
    const LotRebuild rebuild = BuildLotFromText(listing.text, "fuzz.lot.txt");
    CheckReadsBack(rebuild);
    if (!rebuild.ok) return;
    const LotEntries read = ReadLotEntries(list);
    std::set<std::uint32_t> numbers;
    for (const LotEntryValues& entry : read.entries) {
        if (!numbers.insert(entry.number).second) return;
        for (const std::string& text : entry.texts) {
            if (text.find_first_of(" \t\r\n") != std::string::npos) return;
        }
    }
    if (rebuild.version != read.version || rebuild.entries != read.entries) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LotListing listing = ListLotEntries(std::span<const std::uint8_t>(data, size), "fuzz");
    if (listing.ok) CheckListingComesBack(std::span<const std::uint8_t>(data, size), listing);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LotRebuild rebuild = BuildLotFromText(text, "fuzz.lot.txt");
    CheckReadsBack(rebuild);
    if (!rebuild.ok) return 0;
    const LotListing again = ListLotEntries(rebuild.list, "fuzz");
    if (!again.ok) __builtin_trap();
    CheckSays(text, again.text);
    return 0;
}
