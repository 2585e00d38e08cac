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
// text does not begin with "XFS", and when it gives a value that the file cannot hold as it stands:
// no version line or a version that tessary does not read (6, 15 and 265 are read), a type name
// it does not know, a number that is none or more than its field holds, a name with a zero byte,
// or a value that its version has no field for (int1 of version 6, int2 of any version but 15, a
// struct's int1 of any version but 265).
bool ReadXfsText(std::string_view text, const std::string& text_path, XfsDefinitions& definitions,
                 XfsMessages& messages);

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
