// XFS data files to a text and an XML file, and back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/tool_settings.h"

// ext is the entry's extension text (a mapped extension or 8 hex digits).
bool ConvertXfsToText(const std::string& name, const std::string& ext, const std::string& folder,
                      std::span<const std::uint8_t> data, const ToolSettings& tool);
// The side files that ConvertXfsToText writes: the text and the XML file.
std::vector<std::string> XfsSideFiles(const std::string& folder, const std::string& name,
                                      const std::string& ext);
// Rebuilds the XFS file at path from its text and XML; true when written.
bool ConvertTextToXfs(const std::string& path, const ToolSettings& tool);
