/*
 * Both conversions between TEX and DDS read none of their arguments: each only logs an error
 * message and returns false.
 */
#include "arc_tool/converters/tex_dds_converter.h"

#include "arc_tool/log.h"

bool ConvertTexToDds(std::span<const std::uint8_t>, const std::string&, const std::string&, bool,
                     const ToolSettings&) {
    LogMessage("Error: TEX to DDS conversion is not built yet.\n");
    return false;
}

bool ConvertDdsToTex(const std::string&, const std::string&, bool, const ToolSettings&) {
    LogMessage("Error: DDS to TEX conversion is not built yet.\n");
    return false;
}
