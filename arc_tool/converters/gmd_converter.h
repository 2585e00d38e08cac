// GMD message tables to text and back.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "arc_tool/tool_settings.h"

// Writes the text of a message table beside it: name is the entry's name (or the single file's
// base), folder the extraction folder (empty in single-file mode).
bool ConvertGmdToText(const std::string& name, const std::string& folder, std::span<const std::uint8_t> data,
                      const ToolSettings& tool);
// Rebuilds the table at path from the text of base; true when the table was written.
bool ConvertTextToGmd(const std::string& base, const std::string& path, const ToolSettings& tool);
