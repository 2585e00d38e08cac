// Reading the header and struct definitions of an XFS file, and their text form (XfsText).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "arc_tool/converters/xfs/xfs_format.h"

// Reads the header and the struct definitions. On failure messages gets the one line to log:
// an unrecognized version, or damage (offsets, counts or names outside the resource, a type
// number without a name). name is the XFS's name in those lines.
bool ReadXfsDefinitions(std::span<const std::uint8_t> data, bool wide, const std::string& name,
                        XfsDefinitions& definitions, XfsMessages& messages);

// The text that lists the header and every struct definition ("\r\n" line ends).
std::string XfsText(const XfsDefinitions& definitions);
