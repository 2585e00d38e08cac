// Any bytes as an XFS file, read in the narrow and the wide layout and written out as text and
// XML in memory. Where the rebuild takes those side files as they were written, the file it makes
// is written out to the same XML: every value, every float's bits included, comes back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/converters/xfs/xfs_reader.h"
#include "arc_tool/converters/xfs/xfs_rebuild.h"
#include "arc_tool/converters/xfs/xfs_xml_writer.h"

namespace {

void CheckComesBack(const std::string& text, const std::string& xml) {
    XfsMessages messages;
    const std::optional<XfsRebuilt> rebuilt = RebuildXfs(text, xml, "fuzz", messages);
    if (!rebuilt) return;
    std::vector<std::uint8_t> file = rebuilt->head;
    file.insert(file.end(), rebuilt->values.begin(), rebuilt->values.end());
    XfsDefinitions definitions;
    std::string again;
    if (!ReadXfsDefinitions(file, false, "fuzz", definitions, messages) ||
        WriteXfsXml(definitions, file, false, "fuzz", again, messages) != XfsXmlStatus::kWritten || again != xml) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const bool wide : {false, true}) {
        XfsDefinitions definitions;
        XfsMessages messages;
        if (!ReadXfsDefinitions(bytes, wide, "fuzz", definitions, messages)) continue;
        const std::string text = XfsText(definitions);
        std::string xml;
        if (WriteXfsXml(definitions, bytes, wide, "fuzz", xml, messages) == XfsXmlStatus::kWritten)
            CheckComesBack(text, xml);
    }
    return 0;
}
