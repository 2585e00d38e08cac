// LOT placement list rebuilt from its text.
#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/float_text.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/lot/lot_layout.h"
#include "arc_tool/converters/lot/lot_text.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/converters/text_numbers.h"
#include "arc_tool/text_bytes.h"

namespace {

using LotEntry = LotEntryValues;

// The index of the field that the key names (any case), or -1.
int FindField(std::string_view key) {
    for (std::size_t i = 0; i < kLotFieldCount; ++i) {
        if (EqualsIgnoreCase(key, kLotFields[i].key)) return static_cast<int>(i);
    }
    return -1;
}

// extra1 to extra30 (any case): the byte's index, else -1.
int FindExtra(std::string_view key) {
    constexpr std::string_view kPrefix = "extra";
    if (key.size() <= kPrefix.size() || !EqualsIgnoreCase(key.substr(0, kPrefix.size()), kPrefix)) return -1;
    for (std::size_t n = 1; n <= kMaxLotExtraBytes; ++n) {
        if (key.substr(kPrefix.size()) == std::to_string(n)) return static_cast<int>(n - 1);
    }
    return -1;
}

// Whether the words after a Type value are a note in brackets, as the writer adds the enemy's
// name: the note is the tool's own and is not read, whatever it says.
bool IsTypeNote(std::string_view type, std::string_view whole_value) {
    std::string_view note = whole_value.substr(type.size());
    const std::size_t first = note.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    note.remove_prefix(first);
    return note.size() >= 2 && note.front() == '(' && note.back() == ')';
}

// The lines of an entry that the text gave. A text with a count line is one that the listing
// wrote, and each of its entries must give every line that the listing writes: a line deleted or
// misspelt would otherwise leave its field 0.
struct GivenLines {
    bool type = false;
    std::bitset<kMaxLotExtraBytes> extras;
    std::bitset<kLotFieldCount> fields;

    // The key of the first line that the listing writes for an entry of that type and that was not
    // given, or nothing. string1 is written only when it is not empty.
    std::optional<std::string> FirstMissing(std::uint32_t type_number) const {
        if (!type) return std::string("int1");
        const int extra = LotExtraByteCount(static_cast<std::int32_t>(type_number));
        for (int i = 0; i < extra; ++i) {
            if (!extras[static_cast<std::size_t>(i)]) return "extra" + std::to_string(i + 1);
        }
        for (std::size_t i = 0; i < kLotFieldCount; ++i) {
            if (!fields[i] && std::string_view(kLotFields[i].key) != "string1")
                return std::string(kLotFields[i].key);
        }
        return std::nullopt;
    }
};

// Gives every entry after the first whose number an earlier entry already has one more than the
// largest number so far (numbers compared as unsigned).
void MakeNumbersUnique(std::vector<LotEntry>& entries) {
    std::uint32_t largest = 0;
    for (const LotEntry& entry : entries) largest = std::max(largest, entry.number);
    std::unordered_set<std::uint32_t> earlier;
    for (LotEntry& entry : entries) {
        if (earlier.count(entry.number) != 0) entry.number = ++largest;
        earlier.insert(entry.number);
    }
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    byte_order::StoreLe32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void AppendEntry(std::vector<std::uint8_t>& out, const LotEntry& entry) {
    Append32(out, entry.number);
    Append32(out, entry.type);
    const int extra = std::max(0, LotExtraByteCount(static_cast<std::int32_t>(entry.type)));
    out.insert(out.end(), entry.extra.begin(), entry.extra.begin() + extra);
    for (std::size_t i = 0; i < kLotFieldCount; ++i) {
        switch (kLotFields[i].kind) {
            case LotField::i32:
            case LotField::f32:
                Append32(out, entry.values[i]);
                break;
            case LotField::i8:
                out.push_back(static_cast<std::uint8_t>(entry.values[i]));
                break;
            case LotField::text: {
                const std::string& text = entry.texts[LotTextSlot(i)];
                out.insert(out.end(), text.begin(), text.end());
                out.push_back(0);
                break;
            }
        }
    }
}

constexpr const char* kNoVersionLine =
    "it has a count line but no version line (a text with a count line needs every line that the "
    "extraction writes)";

}  // namespace

LotRebuild BuildLotFromText(std::string_view text, std::string_view text_path) {
    LotRebuild rebuild;
    const std::string path(text_path);
    text = WithoutByteOrderMark(text);
    std::size_t position = 0;
    std::string line;
    ReadModTextLine(text, position, line);
    if (line.compare(0, 3, "LOT") != 0) {
        rebuild.messages.push_back(FormattedText("Magic is not as expected in %s\n", path.c_str()));
        return rebuild;
    }
    if (!HasSideTextVersion(line)) {
        rebuild.messages.push_back(
            FormattedText("Failed to acquire version number for %s. Assuming version 1.\n", path.c_str()));
    }

    std::uint32_t version = 0;
    bool version_given = false;
    std::optional<std::uint32_t> count;  // a text that the listing wrote has a count line
    std::vector<LotEntry> entries;
    // The extra bytes each entry's lines set: one more than the highest.
    std::vector<std::size_t> extras_set;
    GivenLines given;
    // Every line is read whole: a line, or a part of one, that the list cannot hold fails the
    // rebuild, so that no edit is lost without a word.
    const auto refuse = [&](const std::string& place, const std::string& what) {
        rebuild.messages.push_back(FormattedText("Error: %s%s: %s. The LOT stays as it was.\n", path.c_str(),
                                                 place.c_str(), what.c_str()));
        return rebuild;
    };
    const auto lost = [&](const std::string& what) {
        return refuse(entries.empty()
                          ? std::string()
                          : FormattedText(", [ENTRY%04i]", static_cast<std::int32_t>(entries.back().number)),
                      what);
    };
    // At the end of an entry: the extra bytes its lines set must fit its type, and the type must
    // be one that the listing reads, or the list could not be extracted again.
    const auto entry_fault = [&]() -> std::optional<std::string> {
        if (entries.empty()) return std::nullopt;
        const LotEntry& entry = entries.back();
        if (count) {
            if (const auto missing = given.FirstMissing(entry.type)) {
                return FormattedText(
                    "it gives no %s line, which the list holds (a text with a count line needs every line "
                    "that the extraction writes)",
                    missing->c_str());
            }
        }
        const int bytes = LotExtraByteCount(static_cast<std::int32_t>(entry.type));
        if (bytes < 0) {
            return FormattedText(
                "int1 = %i is no entry type that tessary reads, so the list could not be extracted again",
                static_cast<std::int32_t>(entry.type));
        }
        if (extras_set.back() <= static_cast<std::size_t>(bytes)) return std::nullopt;
        return FormattedText("extra%u would be lost: entries of type %i hold %i type-specific bytes",
                             static_cast<unsigned>(extras_set.back()), static_cast<std::int32_t>(entry.type),
                             bytes);
    };
    // A number of a line, as its field holds it; the line's fault when it is no number of that
    // kind or more than the field holds.
    const auto number_of = [](const std::string& key, const std::string& value, LotField kind,
                              std::uint32_t& bits) -> std::optional<std::string> {
        std::string fault;
        if (kind == LotField::f32) {
            const NumberFault read = ReadFloatBits(value, bits);
            if (read == NumberFault::kNone) return std::nullopt;
            fault = FloatFaultText(read, 4);
        } else {
            const NumberRange range = kind == LotField::i8 ? kBitsOf8 : kBitsOf32;
            std::uint64_t whole = 0;
            const NumberFault read = ReadWholeNumber(value, NumberBase::kDecimal, range, whole);
            if (read == NumberFault::kNone) {
                bits = static_cast<std::uint32_t>(whole);
                return std::nullopt;
            }
            fault = NumberFaultText(read, range);
        }
        return FormattedText("the value of %s (\"%s\") %s", key.c_str(), QuotedExcerpt(value).c_str(),
                             fault.c_str());
    };
    while (ReadModTextLine(text, position, line)) {
        if (line.find("[ENTRY") != std::string::npos) {
            const std::optional<std::uint32_t> number = SectionLineNumber(line, "[ENTRY");
            if (!number) {
                return lost(FormattedText("\"%s\" is no [ENTRYnnnn] line", QuotedExcerpt(line).c_str()));
            }
            if (const auto fault = entry_fault()) return lost(*fault);
            if (entries.empty() && count && !version_given) return refuse("", kNoVersionLine);
            entries.emplace_back().number = *number;
            extras_set.push_back(0);
            given = GivenLines{};
            continue;
        }
        const std::string whole_key(SideTextWholeKey(line));
        const std::string whole_value(SideTextWholeValue(line));
        SideTextField field = SplitSideTextField(std::move(line));
        if (whole_key != field.key) {
            return lost(
                FormattedText("\"%s\" names no field (a key is one word)", QuotedExcerpt(whole_key).c_str()));
        }
        const bool is_type = EqualsIgnoreCase(field.key, "Type");
        if (whole_value != field.value && !(is_type && IsTypeNote(field.value, whole_value))) {
            return lost(
                FormattedText("the value of %s holds more than one word (\"%s\"); all after the first "
                              "would be lost",
                              field.key.c_str(), QuotedExcerpt(whole_value).c_str()));
        }
        if (entries.empty()) {
            if (EqualsIgnoreCase(field.key, "version")) {
                if (const auto fault = number_of(field.key, field.value, LotField::i32, version))
                    return lost(*fault);
                version_given = true;
            } else if (EqualsIgnoreCase(field.key, "count")) {
                std::uint32_t bits = 0;
                if (const auto fault = number_of(field.key, field.value, LotField::i32, bits))
                    return lost(*fault);
                count = bits;
            } else {
                return lost(FormattedText("\"%s\" before the first [ENTRY] line is no header line",
                                          QuotedExcerpt(field.key).c_str()));
            }
            continue;
        }
        LotEntry& entry = entries.back();
        const int index = FindField(field.key);
        const LotField kind = index >= 0 ? kLotFields[index].kind : LotField::i32;
        const bool known = index >= 0 || EqualsIgnoreCase(field.key, "int1") || FindExtra(field.key) >= 0;
        if (!known) {
            return lost(FormattedText("\"%s\" names no field of an entry; its line would be lost",
                                      QuotedExcerpt(field.key).c_str()));
        }
        if (kind == LotField::text) {
            // A text ends at its zero byte in the list.
            if (field.value.find('\0') != std::string::npos) {
                return lost(FormattedText("the value of %s holds a zero byte; all after it would be lost",
                                          field.key.c_str()));
            }
            if (field.value.size() > kMaxLotText) {
                rebuild.messages.push_back(FormattedText(
                    "Error: %s of [ENTRY%04i] in %s is longer than %i characters.\n", kLotFields[index].key,
                    static_cast<std::int32_t>(entry.number), path.c_str(), static_cast<int>(kMaxLotText)));
                return rebuild;
            }
            entry.texts[LotTextSlot(static_cast<std::size_t>(index))] = std::move(field.value);
            given.fields.set(static_cast<std::size_t>(index));
            continue;
        }
        const int extra = FindExtra(field.key);
        const LotField number_kind = extra >= 0 ? LotField::i8 : kind;
        std::uint32_t bits = 0;
        if (const auto fault = number_of(field.key, field.value, number_kind, bits)) return lost(*fault);
        if (EqualsIgnoreCase(field.key, "int1")) {
            entry.type = bits;
            given.type = true;
        } else if (extra >= 0) {
            entry.extra[static_cast<std::size_t>(extra)] = static_cast<std::uint8_t>(bits);
            extras_set.back() = std::max(extras_set.back(), static_cast<std::size_t>(extra) + 1);
            given.extras.set(static_cast<std::size_t>(extra));
        } else {
            // A byte keeps its low 8 bits, as the list holds it.
            entry.values[static_cast<std::size_t>(index)] = kind == LotField::i8 ? bits & 0xFF : bits;
            given.fields.set(static_cast<std::size_t>(index));
        }
    }

    if (const auto fault = entry_fault()) return lost(*fault);
    if (count && !version_given) return refuse("", kNoVersionLine);
    if (count && entries.size() != *count) {
        return refuse("",
                      FormattedText("it holds %u entries, but its count line says %u (an entry added or "
                                    "removed changes the count)",
                                    static_cast<unsigned>(entries.size()), static_cast<unsigned>(*count)));
    }

    MakeNumbersUnique(entries);
    std::vector<std::uint8_t>& out = rebuild.list;
    out.assign(kLotMagic.begin(), kLotMagic.end());
    Append32(out, version);
    Append32(out, static_cast<std::uint32_t>(entries.size()));
    for (const LotEntry& entry : entries) AppendEntry(out, entry);
    rebuild.ok = true;
    rebuild.version = version;
    rebuild.entries = std::move(entries);
    return rebuild;
}
