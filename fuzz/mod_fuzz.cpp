// Any bytes as a MOD model for the header listing, and as a model and a text for the write-back
// of the mesh indices: the first two bytes give the model's length, the model follows, the text
// is the rest. The text is also checked against the model's listing, as before a write-back, and the
// listing against itself. An update that the text makes reads back with the numbers it gave.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "arc_tool/converters/mod/mod_text.h"
#include "arc_tool/converters/mod/mod_text_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    ListModHeader(input, "fuzz");
    if (size < 2) return 0;
    const std::size_t model_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    std::vector<std::uint8_t> model(data + 2, data + 2 + model_size);
    const std::string_view text(reinterpret_cast<const char*>(data + 2 + model_size), size - 2 - model_size);
    const ModListing listing = ListModHeader(model, "fuzz");
    if (listing.ok) {
        // The model's own text changes nothing.
        if (FindLostModEdit(listing.text, listing.text, "fuzz.mod.txt")) __builtin_trap();
        FindLostModEdit(text, listing.text, "fuzz.mod.txt");
    }
    const ModUpdate update = ApplyModText(text, model, "fuzz.mod.txt");
    if (update.ok && ModReadBackFault(model, update)) __builtin_trap();
    return 0;
}
