// The value block of an XFS file and its XML form (writing).
//
// The block holds one object of struct 0, the root: a prefix (u16 1, u16 0 and its size field),
// then for each member a u32 element count and the elements back to back. An object (class,
// classref) is a u16 reference (struct index x 2 + 1, negative for none), a u16 serial number
// and, unless there is none, a size field counting from its own start to the end of the
// object's values, then the object's members laid out like the root's.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "arc_tool/converters/xfs/xfs_format.h"

enum class XfsXmlStatus {
    kWritten,
    kFailed,   // a value the XML form cannot show (messages says which)
    kDamaged,  // counts, sizes or texts of the value block run outside the resource
};

// Writes the XML file's text for the value block of data (the whole resource). name is the
// XFS's name in messages.
XfsXmlStatus WriteXfsXml(const XfsDefinitions& definitions, std::span<const std::uint8_t> data, bool wide,
                         const std::string& name, std::string& xml, XfsMessages& messages);

// Takes the next piece of the XML text; false stops the writing.
using XmlTextSink = std::function<bool(std::string_view)>;
// The same text handed to sink in pieces as it is made, so that it is never held whole. When the
// sink refuses a piece the writing stops with kFailed and no message.
XfsXmlStatus WriteXfsXml(const XfsDefinitions& definitions, std::span<const std::uint8_t> data, bool wide,
                         const std::string& name, const XmlTextSink& sink, XfsMessages& messages);

// Walks a value block (values: the block alone, from its root's prefix on) as the writing does,
// without making any text: kWritten when the XML form could be written from it.
XfsXmlStatus CheckXfsValues(const XfsDefinitions& definitions, std::span<const std::uint8_t> values,
                            const std::string& name, XfsMessages& messages);
