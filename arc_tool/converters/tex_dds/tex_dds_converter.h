// TEX textures of pc, ps3 and 3ds to DDS images with an info text, and back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/tool_settings.h"

// Writes <name>.dds (or <name>-ext.dds with renameConvTex) and <name>.txt into folder, or beside
// the name when folder is empty; true when both were written. A resource without the TEX magic in
// the given byte order is passed over silently.
bool ConvertTexToDds(std::span<const std::uint8_t> data, const std::string& folder, const std::string& name,
                     bool big_endian, const ToolSettings& tool);
// The side files that ConvertTexToDds writes: the image and the info text.
std::vector<std::string> TexDdsSideFiles(const std::string& folder, const std::string& name,
                                         const ToolSettings& tool);
// Rebuilds the texture at path from the DDS image and info text of base; true when written.
bool ConvertDdsToTex(const std::string& base, const std::string& path, bool big_endian,
                     const ToolSettings& tool);

// The builders of the two header layouts behind ConvertDdsToTex; true when tex_path was written.
bool ConvertDdsToTexRe5(const std::string& base, const std::string& text_path, const std::string& tex_path,
                        const std::string& dds_path, bool big_endian, const ToolSettings& tool);
bool ConvertDdsToTexRe6(const std::string& base, const std::string& text_path, const std::string& tex_path,
                        const std::string& dds_path, bool big_endian, const ToolSettings& tool);
