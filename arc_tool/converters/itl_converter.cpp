/*
 * Lists an ITL item list as text with ListItlItems and writes it to name.txt under folder. It logs
 * the listing's error or the written path, and returns false on a listing error, a path too long
 * or a failed write.
 */
#include "arc_tool/converters/itl_converter.h"

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/itl_text.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/log.h"

bool ConvertItlToText(const std::string& name, std::span<const std::uint8_t> data, const std::string& folder,
                      const ToolSettings&) {
    const ItlListing listing = ListItlItems(data, name);
    if (!listing.ok) {
        LogMessage("%s", listing.error.c_str());
        return false;
    }
    const std::string path = JoinToolPath(folder, name + ".txt");
    if (!CheckConverterPathLength(path) || !WriteWholeFile(path, listing.text)) return false;
    LogMessage("Wrote %s\n", path.c_str());
    return true;
}
