// Rebuilding an XFS file from its two side files: the struct definitions and header values from
// the text (XfsText), the values from the XML. The rebuilt file always has the narrow layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/converters/xfs/xfs_format.h"
#include "arc_tool/converters/xfs/xfs_text_reader.h"

// The file up to its value block, which follows it: header by version, struct offsets and
// records, the name block (names shared between members of equal name), zero bytes up to a
// multiple of 4.
std::vector<std::uint8_t> LayOutXfsHead(const XfsDefinitions& definitions);

// A rebuilt file in its two pieces: the head (LayOutXfsHead) and the value block that follows it,
// each as it was built.
struct XfsRebuilt {
    std::vector<std::uint8_t> head;
    std::vector<std::uint8_t> values;
    XfsDefinitions definitions;  // as the text gave them
};

// Text, XML and layout in one: the rebuilt file, or nothing (messages says why, when anything is
// to be said). path is the XFS file's own path; its side files are path + ".txt" and
// path + ".xml".
std::optional<XfsRebuilt> RebuildXfs(std::string_view text, std::string_view xml, const std::string& path,
                                     XfsMessages& messages);

// What the tool's reader finds wrong with a rebuilt file, or nothing: it refuses the head or the
// value block, or reads back other header values or struct definitions than the text gave.
std::optional<std::string> XfsReadBackFault(const XfsRebuilt& file);
