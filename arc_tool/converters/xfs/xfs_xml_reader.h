// The XML form of an XFS value block, read back into a value block for the rebuild.
//
// Elements are matched to the struct members by position and type, not by name: each member is
// one element (an empty one with only a name for no elements) or an array element with its
// elements inside; values are taken from the attributes in order. Nothing is left over: an
// element the structs have no member for fails the build like a missing one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/converters/xfs/xfs_format.h"

// Builds the complete value block from the XML text into values. False when the XML does not fit
// the structs; messages then says where and why (an array whose count is not its number of
// elements, an element of another type than its member, a hash that no struct has, an object
// with more or fewer elements than its struct has members). Closing tags must close what they
// follow, every element that is not empty must be closed before the end of the text, and after
// the root element's end only comments and declarations may follow; a failure names the XML's
// line. xml_path names the XML file, xfs_path the file being made.
bool ReadXfsXml(std::string_view xml, const std::vector<XfsStructRecord>& structs,
                const std::string& xml_path, const std::string& xfs_path, std::vector<std::uint8_t>& values,
                XfsMessages& messages);
