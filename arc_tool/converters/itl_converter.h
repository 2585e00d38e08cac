// ITL item lists to text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "arc_tool/tool_settings.h"

// True only once the text is written; a list that cannot be listed logs its error and writes
// nothing.
bool ConvertItlToText(const std::string& name, std::span<const std::uint8_t> data, const std::string& folder,
                      const ToolSettings& tool);
