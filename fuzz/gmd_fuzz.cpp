// Any bytes as a GMD message table (both byte orders, full and simple text) and as the text that
// is turned back into a table; the text a table gives is parsed again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "arc_tool/converters/gmd_reader.h"
#include "arc_tool/converters/gmd_text_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const bool big : {false, true}) {
        for (const bool simple : {false, true}) {
            const GmdTextResult text = GmdTableToText(bytes, big, simple);
            if (text.status == GmdTextStatus::kWritten) ParseGmdText(text.text, big);
        }
        ParseGmdText(std::string_view(reinterpret_cast<const char*>(data), size), big);
    }
    return 0;
}
