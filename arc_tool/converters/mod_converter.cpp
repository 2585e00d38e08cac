/*
 * Both MOD entry points only log an error line and return false, ignoring their arguments, so
 * every MOD conversion and update request fails.
 */
#include "arc_tool/converters/mod_converter.h"

#include "arc_tool/log.h"

bool ConvertModToText(const std::string&, const std::string&, std::span<const std::uint8_t>,
                      const ToolSettings&) {
    LogMessage("Error: MOD to text conversion is not built yet.\n");
    return false;
}

bool UpdateModFromText(const std::string&, const ToolSettings&) {
    LogMessage("Error: MOD update from text is not built yet.\n");
    return false;
}
