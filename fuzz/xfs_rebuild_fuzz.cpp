// Any bytes as the two side files of an XFS rebuild: the text up to the first zero byte, the XML
// after it. A file that the rebuild makes reads back without a fault, with the header and struct
// definitions the text gave, and its own XML gives its value block back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "arc_tool/converters/xfs/xfs_reader.h"
#include "arc_tool/converters/xfs/xfs_rebuild.h"
#include "arc_tool/converters/xfs/xfs_xml_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);
    const std::string_view xml =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    XfsMessages messages;
    const std::optional<XfsRebuilt> rebuilt = RebuildXfs(text, xml, "fuzz", messages);
    if (!rebuilt) return 0;
    if (XfsReadBackFault(*rebuilt)) __builtin_trap();
    std::vector<std::uint8_t> file = rebuilt->head;
    file.insert(file.end(), rebuilt->values.begin(), rebuilt->values.end());
    XfsDefinitions definitions;
    std::string again;
    if (!ReadXfsDefinitions(file, false, "fuzz", definitions, messages) ||
        WriteXfsXml(definitions, file, false, "fuzz", again, messages) != XfsXmlStatus::kWritten) {
        __builtin_trap();
    }
    const std::optional<XfsRebuilt> second = RebuildXfs(XfsText(definitions), again, "fuzz", messages);
    if (!second || second->head != rebuilt->head || second->values != rebuilt->values) __builtin_trap();
    return 0;
}
