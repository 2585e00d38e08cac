// Reading the text form of an XFS file's header and struct definitions (XfsText) back, before
// the file is rebuilt from it and its XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "arc_tool/converters/xfs/xfs_format.h"

// Versions 265 and 9 keep an int1 in each struct record.
inline bool XfsStructRecordHoldsInt1(std::uint16_t version) {
    return version == 265 || version == 9;
}

// The next piece of the text from position on: the characters up to and including the next run
// of CR, LF and ";" characters, however many, without its CR and LF characters. False at the end.
bool ReadXfsTextPiece(std::string_view text, std::size_t& position, std::string& piece);

// The number of member lines ("Name" pieces) from position up to the next section line.
std::size_t CountXfsMembers(std::string_view text, std::size_t position);

// Reads the header values and struct definitions of an XfsText (a UTF-8 byte-order mark before it
// passed over; keys in any case). False (and the message) when the text does not begin with
// "XFS", and when it does not say all that the file holds, or gives what the file cannot hold as
// it stands:
// - a header without its version (6, 15 or 265 are read), type, int1 or structCount line, or a
//   structCount that is not the number of struct sections;
// - a section line that is not "[STRUCTnnnn]" with the struct's number, in order; a struct
//   without its Hash line;
// - a member line without its Name, Type, unknown or Size field (int1, int2, int3 and short1 are
//   written only when they are not 0, and are 0 when missing);
// - a key that names no field where it stands, or one given twice in a line or section; a key of
//   more than one word;
// - a type name it does not know, a number that is none or that its field cannot hold, a name
//   with a zero byte;
// - a value that its version has no field for (int1 of version 6, int2 of any version but 15, a
//   struct's int1 of any version but 265).
bool ReadXfsText(std::string_view text, const std::string& text_path, XfsDefinitions& definitions,
                 XfsMessages& messages);
