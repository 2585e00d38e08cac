// Any bytes as an xbox TEX resource, through the header reader, the untiling and the decoding,
// in both header layouts.
#include <cstddef>
#include <cstdint>
#include <span>

#include "arc_tool/converters/xbox_tex/xbox_tex_extraction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (int layout : {0, 1}) ConvertXboxTexBytesToTga(bytes, layout, "fuzz");
    return 0;
}
