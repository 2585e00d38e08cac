// MOD model headers to text, and the mesh indices written back from it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/tool_settings.h"

bool ConvertModToText(const std::string& folder, const std::string& name, std::span<const std::uint8_t> data,
                      const ToolSettings& tool);
// The side file that ConvertModToText writes.
std::vector<std::string> ModSideFiles(const std::string& folder, const std::string& name);
// Writes the edited mesh indices of the model's text back into the model at path; true when written.
bool UpdateModFromText(const std::string& path, const ToolSettings& tool);
