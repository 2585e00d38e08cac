// ITL item lists to text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/tool_settings.h"

// The side file that ConvertItlToText writes.
std::vector<std::string> ItlSideFiles(const std::string& folder, const std::string& name);
bool ConvertItlToText(const std::string& name, std::span<const std::uint8_t> data, const std::string& folder,
                      const ToolSettings& tool);

// Item lists are not turned back from their text. Before packing, a text of base that is there and
// no longer says what the list at path holds (line ends and a byte-order mark aside) gets a
// "Warning: " line: its edits are not packed.
void WarnOfEditedItlText(const std::string& base, const std::string& path);
