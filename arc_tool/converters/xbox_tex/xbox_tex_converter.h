// Xbox 360 TEX textures to TGA images with an info text, and back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/tool_settings.h"

bool ConvertXboxTexToTga(std::span<const std::uint8_t> data, const std::string& name,
                         const std::string& folder, const ToolSettings& tool);
// The side files that ConvertXboxTexToTga writes: the image and the info text.
std::vector<std::string> XboxTexSideFiles(const std::string& folder, const std::string& name,
                                          const ToolSettings& tool);
// Rebuilds the texture at path from the TGA image and info text of base; true when written.
bool ConvertTgaToTex(const std::string& base, const std::string& path, const ToolSettings& tool);
