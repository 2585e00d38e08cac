// The text form of an ITL item list: one section per 128-byte item record, headed by the item's
// position and, where known, its English name. One-way: nothing reads the text back.
//
// Lists are little-endian. The list is refused when its header or its item records reach past
// the end of the data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::size_t kItlRecordSize = 128;

struct ItlListing {
    bool ok = false;
    std::string text;   // the whole text, "\r\n" line ends
    std::string error;  // the message when not ok
};

// How the weight is written: as every side text writes its floats (float_text.h), or with six
// decimals whatever they lose, as texts of earlier versions did.
enum class ItlFloatForm { kExact, kSixDecimals };

ItlListing ListItlItems(std::span<const std::uint8_t> list, std::string_view name,
                        ItlFloatForm floats = ItlFloatForm::kExact);

// The English name of the item at a position of the list, or nullptr when the name is not known.
const char* ItlItemName(unsigned position);
