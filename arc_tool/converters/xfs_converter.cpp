/*
 * Both XFS conversions, to text and back, only log an error and return false, whatever paths,
 * bytes or settings they are given.
 */
#include "arc_tool/converters/xfs_converter.h"

#include "arc_tool/log.h"

// The parameters are left unnamed because none of them is read.
bool ConvertXfsToText(const std::string&, const std::string&, const std::string&,
                      std::span<const std::uint8_t>, const ToolSettings&) {
    LogMessage("Error: XFS to text conversion is not built yet.\n");
    return false;
}

bool ConvertTextToXfs(const std::string&, const ToolSettings&) {
    LogMessage("Error: Text to XFS conversion is not built yet.\n");
    return false;
}
