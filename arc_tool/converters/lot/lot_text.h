// The text form of a LOT placement list, and the list rebuilt from it.
//
// The text holds every field of every entry as "key = value". Reading it back, a UTF-8
// byte-order mark is passed over, lines may end in CR LF, LF or CR, keys compare without regard
// to case, a note in brackets after the Type value (the listing's enemy name) is not read and
// duplicate entry numbers are made unique. A text with a count line, as the listing writes it,
// must hold as many entries as its count says, a version line, and in each entry every line that
// the listing writes (string1 only when it is not empty); a text without one takes a missing line
// as 0. Nothing else is dropped or changed: a key that names no field, an extra byte beyond those
// of the entry's type, a value of more than one word, a number that is no number (an empty value
// included) or that its field cannot hold, and an entry type that the listing cannot read fail the
// rebuild with a message.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/converters/lot/lot_layout.h"

// The values of one entry, as the text gives them and as the list holds them.
struct LotEntryValues {
    std::uint32_t number = 0;
    std::uint32_t type = 0;
    std::array<std::uint8_t, kMaxLotExtraBytes> extra{};  // those past the type's count are 0
    // The numbers of kLotFields by the field's index (bytes in the low 8 bits, floats as their
    // bits); 0 for the two texts, which are in texts (string1, then Type).
    std::array<std::uint32_t, kLotFieldCount> values{};
    std::array<std::string, 2> texts;

    bool operator==(const LotEntryValues&) const = default;
};

// The entries of a list as the listing reads them.
struct LotEntries {
    enum class Fault { kNone, kNoMagic, kShortHeader, kUnsupportedType, kPastTheEnd };
    Fault fault = Fault::kNone;
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    std::vector<LotEntryValues> entries;  // all of them, or those read before the fault
    std::int32_t faultType = 0;           // kUnsupportedType: the type
};
LotEntries ReadLotEntries(std::span<const std::uint8_t> list);

struct LotListing {
    bool ok = false;
    std::string text;   // the whole text, "\r\n" line ends
    std::string error;  // the message when not ok
};

// name is the entry's name for the messages.
LotListing ListLotEntries(std::span<const std::uint8_t> list, std::string_view name);

struct LotRebuild {
    bool ok = false;                    // false: nothing may be written
    std::vector<std::uint8_t> list;     // the whole LOT file when ok
    std::vector<std::string> messages;  // to be logged in order
    std::uint32_t version = 0;          // when ok, what the text gave
    std::vector<LotEntryValues> entries;
};

// text_path names the text in the messages.
LotRebuild BuildLotFromText(std::string_view text, std::string_view text_path);

// What the listing finds wrong with a rebuilt list, or nothing: it refuses the list, or reads
// other values than the text gave.
std::optional<std::string> LotReadBackFault(const LotRebuild& rebuild);
