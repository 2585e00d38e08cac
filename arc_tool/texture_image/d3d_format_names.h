// The texture format names the info texts use ("D3DFMT_DXT1", "D3DFMT_LIN_A8R8G8B8", ...) and
// the Xbox 360 format word of each.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "arc_tool/texture_image/texture_status.h"

namespace texture_image {

struct D3dFormatName {
    std::string_view name;  // without the "D3DFMT_" prefix
    std::uint32_t format;   // format word, tiled
};

// The table in its fixed row order: a texture keeps the row number of its format.
std::span<const D3dFormatName> D3dFormatNames();

// Finds a name in the table, case-insensitively after its "D3DFMT_" or "D3DFMT_LIN_" prefix (the
// prefixes themselves are case-sensitive). "D3DFMT_LIN_" sets is_linear. kStatusInvalidArg for
// an empty name or one without either prefix, kStatusFail for a name not in the table.
Status ParseD3dFormatName(std::string_view name, bool& is_linear, int& format_index);

}  // namespace texture_image
