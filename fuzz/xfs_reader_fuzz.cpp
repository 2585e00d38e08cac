// Any bytes as an XFS file, read in the narrow and the wide layout and written out as text and
// XML in memory.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "arc_tool/converters/xfs/xfs_reader.h"
#include "arc_tool/converters/xfs/xfs_xml_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const bool wide : {false, true}) {
        XfsDefinitions definitions;
        XfsMessages messages;
        if (!ReadXfsDefinitions(bytes, wide, "fuzz", definitions, messages)) continue;
        const std::string text = XfsText(definitions);
        std::string xml;
        WriteXfsXml(definitions, bytes, wide, "fuzz", xml, messages);
    }
    return 0;
}
