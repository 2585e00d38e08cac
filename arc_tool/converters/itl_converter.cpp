#include "arc_tool/converters/itl_converter.h"

#include "arc_tool/log.h"

bool ConvertItlToText(const std::string&, std::span<const std::uint8_t>, const std::string&,
                      const ToolSettings&) {
    LogMessage("Error: ITL to text conversion is not built yet.\n");
    return false;
}
