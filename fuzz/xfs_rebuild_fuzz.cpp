// Any bytes as the two side files of an XFS rebuild: the text up to the first zero byte, the XML
// after it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "arc_tool/converters/xfs/xfs_rebuild.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);
    const std::string_view xml = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    XfsMessages messages;
    RebuildXfs(text, xml, "fuzz", messages);
    return 0;
}
