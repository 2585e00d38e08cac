/*
 * Each entry point ignores its arguments, logs one "Error:" line and returns false, so nothing is
 * written here.
 */
#include "arc_tool/converters/xbox_tex_converter.h"

#include "arc_tool/log.h"

bool ConvertXboxTexToTga(std::span<const std::uint8_t>, const std::string&, const std::string&,
                         const ToolSettings&) {
    LogMessage("Error: TEX to TGA conversion is not built yet.\n");
    return false;
}

bool ConvertTgaToTex(const std::string&, const std::string&, const ToolSettings&) {
    LogMessage("Error: TGA to TEX conversion is not built yet.\n");
    return false;
}
