/*
 * Both LOT conversions, to text and back, only log an error saying they are not built yet and
 * return false, whatever their arguments.
 */
#include "arc_tool/converters/lot_converter.h"

#include "arc_tool/log.h"

bool ConvertLotToText(const std::string&, const std::string&, const std::string&,
                      std::span<const std::uint8_t>, const ToolSettings&) {
    LogMessage("Error: LOT to text conversion is not built yet.\n");
    return false;
}

bool ConvertTextToLot(const std::string&, const ToolSettings&) {
    LogMessage("Error: Text to LOT conversion is not built yet.\n");
    return false;
}
