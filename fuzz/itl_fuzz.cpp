// Any bytes as an ITL item list for the text listing.
#include <cstddef>
#include <cstdint>
#include <span>

#include "arc_tool/converters/itl/itl_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ListItlItems(std::span<const std::uint8_t>(data, size), "fuzz");
    return 0;
}
