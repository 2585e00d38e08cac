// The text form of a LOT placement list, and the list rebuilt from it.
//
// The text holds every field of every entry as "key = value". Reading it back, keys compare
// without regard to case, the enemy names that the text adds after Type drop away and duplicate
// entry numbers are made unique. Nothing else is dropped: a key that names no field, an extra
// byte beyond those of the entry's type, a value of more than one word and a number that is no
// number fail the rebuild with a message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
};

// text_path names the text in the messages.
LotRebuild BuildLotFromText(std::string_view text, std::string_view text_path);
