// Any bytes as a LOT placement list for the text listing, and as a text to rebuild a list from.
// A list that lists without error is rebuilt from its own text too. A text that the rebuild takes
// gives a list that the listing reads back with the values the text gave.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "arc_tool/converters/lot/lot_text.h"

namespace {

void CheckReadsBack(const LotRebuild& rebuild) {
    if (rebuild.ok && LotReadBackFault(rebuild)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LotListing listing = ListLotEntries(std::span<const std::uint8_t>(data, size), "fuzz");
    if (listing.ok) CheckReadsBack(BuildLotFromText(listing.text, "fuzz.lot.txt"));
    CheckReadsBack(
        BuildLotFromText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.lot.txt"));
    return 0;
}
