#include "arc_tool/converters/gmd_converter.h"

#include "arc_tool/log.h"

bool ConvertGmdToText(const std::string&, const std::string&, std::span<const std::uint8_t>,
                      const ToolSettings&) {
    LogMessage("Error: GMD to text conversion is not built yet.\n");
    return false;
}

bool ConvertTextToGmd(const std::string&, const std::string&, const ToolSettings&) {
    LogMessage("Error: Text to GMD conversion is not built yet.\n");
    return false;
}
