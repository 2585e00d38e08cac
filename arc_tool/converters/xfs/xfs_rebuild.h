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

// The next piece of the text from position on: the characters up to and including the next run
// of CR, LF and ";" characters, at most 2000, without its CR and LF characters. False at the end.
bool ReadXfsTextPiece(std::string_view text, std::size_t& position, std::string& piece);

// The number of member lines ("Name" pieces) from position up to the next section line.
std::size_t CountXfsMembers(std::string_view text, std::size_t position);

// Reads the header values and struct definitions of an XfsText. False (and the message) when the
// text does not begin with "XFS"; a type name it does not know is reported and read as type 0.
bool ReadXfsText(std::string_view text, const std::string& text_path, XfsDefinitions& definitions,
                 XfsMessages& messages);

// The file up to its value block, which follows it: header by version, struct offsets and
// records, the name block (names shared between members of equal name), zero bytes up to a
// multiple of 4.
std::vector<std::uint8_t> LayOutXfsHead(const XfsDefinitions& definitions, XfsMessages& messages);

// A rebuilt file in its two pieces: the head (LayOutXfsHead) and the value block that follows it,
// each as it was built.
struct XfsRebuilt {
    std::vector<std::uint8_t> head;
    std::vector<std::uint8_t> values;
};

// Text, XML and layout in one: the rebuilt file, or nothing (messages says why, when anything is
// to be said). path is the XFS file's own path; its side files are path + ".txt" and
// path + ".xml".
std::optional<XfsRebuilt> RebuildXfs(std::string_view text, std::string_view xml, const std::string& path,
                                     XfsMessages& messages);
