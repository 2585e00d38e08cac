// Whether an edited DDS can go back into its texture: the texture's header keeps the type that its
// info text names, so the DDS must hold its levels in that very format. An image editor or an
// image library may save another one (uncompressed texels, another block format, the channels in
// another order), which the texture would show as noise.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "arc_tool/converters/tex_dds/dds_header.h"

// The kind of texels a DDS header describes, as far as this tool writes it: the FourCC codes
// "DXT1", "DXT3", "DXT5", "ATI1" and "ATI2", and uncompressed 32-bit texels with red, green and
// blue in the masks of its own RGBA template. kUnknown for every other format.
DdsKind DdsKindOfHeader(const DdsHeaderFields& fields);

// The format a DDS header describes, for messages: "DXT5", "RGBA", "uncompressed 24-bit",
// "32-bit with the channels in another order (red mask 0x000000FF)", "FourCC 0x00000071".
std::string DdsFormatText(const DdsHeaderFields& fields);

// The line that refuses the DDS when its format is not texture_kind, else nothing. A DDS whose
// header cannot be read is left to the builder, which says why. dds_path and tex_path name the
// files in the message.
std::optional<std::string> CheckDdsFitsTexture(std::span<const std::uint8_t> dds, DdsKind texture_kind,
                                               std::string_view dds_path, std::string_view tex_path);
