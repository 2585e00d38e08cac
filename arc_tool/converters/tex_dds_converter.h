// TEX textures of pc, ps3 and 3ds to DDS images with an info text, and back.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "arc_tool/tool_settings.h"

bool ConvertTexToDds(std::span<const std::uint8_t> data, const std::string& folder, const std::string& name,
                     bool big_endian, const ToolSettings& tool);
// Rebuilds the texture at path from the DDS image and info text of base; true when written.
bool ConvertDdsToTex(const std::string& base, const std::string& path, bool big_endian,
                     const ToolSettings& tool);
