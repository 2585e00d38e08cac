// LOT placement list rebuilt from its text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/lot/lot_layout.h"
#include "arc_tool/converters/lot/lot_text.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/text_bytes.h"

namespace {

constexpr std::size_t kTextSlots = 2;  // string1 and Type

// Where each field of kLotFields keeps its value in a LotEntry: an index into values for the
// numbers, into texts for the two texts.
struct FieldSlots {
    std::array<std::uint8_t, kLotFieldCount> slot{};
};

constexpr FieldSlots MakeFieldSlots() {
    FieldSlots slots;
    std::uint8_t numbers = 0, texts = 0;
    for (std::size_t i = 0; i < kLotFieldCount; ++i)
        slots.slot[i] = kLotFields[i].kind == LotField::text ? texts++ : numbers++;
    return slots;
}
constexpr FieldSlots kSlots = MakeFieldSlots();

// One entry as the text gives it; every field 0 (or empty) until a line sets it.
struct LotEntry {
    std::uint32_t number = 0;
    std::uint32_t type = 0;
    std::array<std::uint8_t, kMaxLotExtraBytes> extra{};
    std::array<std::uint32_t, kLotFieldCount> values{};  // whole numbers, bytes and f32 bits
    std::array<std::string, kTextSlots> texts;
};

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

// The value of a line as the user wrote it: everything after the first "=", without the blanks
// and tabs around it. The field split keeps only its first word.
std::string_view WholeValue(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    std::string_view value = line.substr(equals + 1);
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    value.remove_prefix(first);
    return value.substr(0, value.find_last_not_of(" \t") + 1);
}

// The key as written: everything before the first "=", without the blanks and tabs around it.
std::string_view WholeKey(std::string_view line) {
    std::string_view key = line.substr(0, line.find('='));
    const std::size_t first = key.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    key.remove_prefix(first);
    return key.substr(0, key.find_last_not_of(" \t") + 1);
}

// Whether the words after a Type value are the enemy name that the writer adds.
bool IsEnemyNameOf(std::string_view type, std::string_view whole_value) {
    std::string named(type);
    AppendEnemyName(type, named);
    return named.size() > type.size() && named == whole_value;
}

// A whole number as the writer writes it: an optional sign and digits (none reads as 0).
bool IsWholeNumber(std::string_view value) {
    if (!value.empty() && (value[0] == '-' || value[0] == '+')) value.remove_prefix(1);
    return value.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsFloatNumber(const std::string& value) {
    if (value.empty()) return true;
    char* end = nullptr;
    std::strtof(value.c_str(), &end);
    return end == value.c_str() + value.size();
}

std::uint32_t ParseFloatBits(const std::string& value) {
    const float number = std::strtof(value.c_str(), nullptr);
    std::uint32_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
}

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
        const std::uint8_t slot = kSlots.slot[i];
        switch (kLotFields[i].kind) {
            case LotField::i32:
            case LotField::f32:
                Append32(out, entry.values[slot]);
                break;
            case LotField::i8:
                out.push_back(static_cast<std::uint8_t>(entry.values[slot]));
                break;
            case LotField::text:
                out.insert(out.end(), entry.texts[slot].begin(), entry.texts[slot].end());
                out.push_back(0);
                break;
        }
    }
}

}  // namespace

LotRebuild BuildLotFromText(std::string_view text, std::string_view text_path) {
    LotRebuild rebuild;
    const std::string path(text_path);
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
    std::vector<LotEntry> entries;
    // The extra bytes each entry's lines set: one more than the highest.
    std::vector<std::size_t> extras_set;
    // Every line is read whole: a line, or a part of one, that the list cannot hold fails the
    // rebuild, so that no edit is lost without a word.
    const auto lost = [&](const std::string& what) {
        const std::string place =
            entries.empty()
                ? std::string()
                : FormattedText(", [ENTRY%04i]", static_cast<std::int32_t>(entries.back().number));
        rebuild.messages.push_back(FormattedText("Error: %s%s: %s. The LOT stays as it was.\n", path.c_str(),
                                                 place.c_str(), what.c_str()));
        return rebuild;
    };
    const auto check_extras = [&]() -> bool {
        if (entries.empty()) return true;
        const int bytes = std::max(0, LotExtraByteCount(static_cast<std::int32_t>(entries.back().type)));
        return extras_set.back() <= static_cast<std::size_t>(bytes);
    };
    const auto extras_message = [&]() {
        const LotEntry& entry = entries.back();
        return FormattedText("extra%u would be lost: entries of type %i hold %i type-specific bytes",
                             static_cast<unsigned>(extras_set.back()), static_cast<std::int32_t>(entry.type),
                             std::max(0, LotExtraByteCount(static_cast<std::int32_t>(entry.type))));
    };
    while (ReadModTextLine(text, position, line)) {
        if (line.find("[ENTRY") != std::string::npos) {
            if (!check_extras()) return lost(extras_message());
            entries.emplace_back().number =
                line.size() > 6 ? ParseSideTextWhole(std::string_view(line).substr(6)) : 0;
            extras_set.push_back(0);
            continue;
        }
        const std::string whole_key(WholeKey(line));
        const std::string whole_value(WholeValue(line));
        SideTextField field = SplitSideTextField(std::move(line));
        if (whole_key != field.key) {
            return lost(FormattedText("\"%s\" names no field (a key is one word)", whole_key.c_str()));
        }
        const bool is_type = EqualsIgnoreCase(field.key, "Type");
        if (whole_value != field.value && !(is_type && IsEnemyNameOf(field.value, whole_value))) {
            return lost(
                FormattedText("the value of %s holds more than one word (\"%s\"); all after the first "
                              "would be lost",
                              field.key.c_str(), whole_value.c_str()));
        }
        if (entries.empty()) {
            if (EqualsIgnoreCase(field.key, "version")) {
                version = ParseSideTextWhole(field.value);
            } else if (!EqualsIgnoreCase(field.key, "count")) {
                return lost(FormattedText("\"%s\" before the first [ENTRY] line is no header line",
                                          field.key.c_str()));
            }
            continue;
        }
        LotEntry& entry = entries.back();
        const int index = FindField(field.key);
        const LotField kind = index >= 0 ? kLotFields[index].kind : LotField::i32;
        const bool known = index >= 0 || EqualsIgnoreCase(field.key, "int1") || FindExtra(field.key) >= 0;
        if (!known) {
            return lost(FormattedText("\"%s\" names no field of an entry; its line would be lost",
                                      field.key.c_str()));
        }
        if ((kind == LotField::f32 && !IsFloatNumber(field.value)) ||
            (kind != LotField::f32 && kind != LotField::text && !IsWholeNumber(field.value))) {
            return lost(FormattedText("the value of %s (\"%s\") is no number", field.key.c_str(),
                                      field.value.c_str()));
        }
        if (EqualsIgnoreCase(field.key, "int1")) {
            entry.type = ParseSideTextWhole(field.value);
        } else if (const int extra = FindExtra(field.key); extra >= 0) {
            entry.extra[static_cast<std::size_t>(extra)] =
                static_cast<std::uint8_t>(ParseSideTextWhole(field.value));
            extras_set.back() = std::max(extras_set.back(), static_cast<std::size_t>(extra) + 1);
        } else {
            const LotFieldRow& row = kLotFields[index];
            const std::uint8_t slot = kSlots.slot[static_cast<std::size_t>(index)];
            if (row.kind == LotField::f32) {
                entry.values[slot] = ParseFloatBits(field.value);
            } else if (row.kind != LotField::text) {
                entry.values[slot] = ParseSideTextWhole(field.value);
            } else {
                // A text ends at a zero byte, as in the list itself.
                field.value.resize(std::strlen(field.value.c_str()));
                if (field.value.size() > kMaxLotText) {
                    rebuild.messages.push_back(
                        FormattedText("Error: %s of [ENTRY%04i] in %s is longer than %i characters.\n",
                                      row.key, static_cast<std::int32_t>(entry.number), path.c_str(),
                                      static_cast<int>(kMaxLotText)));
                    return rebuild;
                }
                entry.texts[slot] = std::move(field.value);
            }
        }
    }

    if (!check_extras()) return lost(extras_message());

    MakeNumbersUnique(entries);
    std::vector<std::uint8_t>& out = rebuild.list;
    out.assign(kLotMagic.begin(), kLotMagic.end());
    Append32(out, version);
    Append32(out, static_cast<std::uint32_t>(entries.size()));
    for (const LotEntry& entry : entries) AppendEntry(out, entry);
    rebuild.ok = true;
    return rebuild;
}
