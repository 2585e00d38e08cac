// GMD message tables to text and back: the file layer (reads and writes files, logs).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "arc_tool/converters/gmd/gmd_text_parser.h"
#include "arc_tool/tool_settings.h"

// Writes the text of a message table beside it: name is the entry's name (or the single file's
// base), folder the extraction folder (empty in single-file mode). The text is <folder>\<name>.txt.
bool ConvertGmdToText(const std::string& name, const std::string& folder, std::span<const std::uint8_t> data,
                      const ToolSettings& tool);
// The side file that ConvertGmdToText writes.
std::vector<std::string> GmdSideFiles(const std::string& folder, const std::string& name);
// Rebuilds the table at path from the text <base>.txt; true when the table was written. The
// rebuilt table is read back by the tool's own reader before it replaces the old one.
bool ConvertTextToGmd(const std::string& base, const std::string& path, const ToolSettings& tool);
