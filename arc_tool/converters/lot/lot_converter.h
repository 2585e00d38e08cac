// LOT placement lists to text and back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/tool_settings.h"

bool ConvertLotToText(const std::string& folder, const std::string& name, const std::string& ext,
                      std::span<const std::uint8_t> data, const ToolSettings& tool);
// The side file that ConvertLotToText writes.
std::vector<std::string> LotSideFiles(const std::string& folder, const std::string& name,
                                      const std::string& ext);
// Rebuilds the list at path from its text; true when written.
bool ConvertTextToLot(const std::string& path, const ToolSettings& tool);
