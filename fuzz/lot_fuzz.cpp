// Any bytes as a LOT placement list for the text listing, and as a text to rebuild a list from.
// A list that lists without error is rebuilt from its own text too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "arc_tool/converters/lot/lot_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const LotListing listing = ListLotEntries(std::span<const std::uint8_t>(data, size), "fuzz");
    if (listing.ok) BuildLotFromText(listing.text, "fuzz.lot.txt");
    BuildLotFromText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.lot.txt");
    return 0;
}
