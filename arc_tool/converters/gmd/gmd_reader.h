// A GMD message table to its editable text: bytes in, text out, no files.
//
// The text is checked first (CheckGmdTable), so that a refused table writes nothing, and then
// written through a GmdTextStream as it is produced (WriteGmdText).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/converters/gmd/gmd_text_stream.h"

enum class GmdTextStatus {
    kWritten,             // the whole text can be written
    kNotGmd,              // no GMD magic
    kUnsupportedVersion,  // version holds the version found
    kBadLanguage,         // only what comes before the language word can be written
    kDamaged,             // damage says what points outside the table
};

// A name or text that the text form cannot carry: a table rebuilt from the text differs there.
struct GmdTextWarning {
    enum class Kind {
        kNameWithLineBreak,  // the name line of a variable ends at its line feed
        kTextWithTextLine,   // a line of the text reads as the start of a new text
    };
    Kind kind;
    std::uint32_t number;  // the variable's number, or the text's
};

struct GmdTextResult {
    GmdTextStatus status = GmdTextStatus::kWritten;
    std::uint32_t version = 0;
    std::string damage;
    // Only for a full-form text of a version that is rebuilt (0x10201, 0x10302).
    std::vector<GmdTextWarning> warnings;
    // GmdTableToText only: the text.
    std::string text;
};

// Writes the number of a VAR or TEXT line and its "=": at least four digits, zero-padded
// ("0007=", "0123=", "10000=").
void PrintGmdIndex(std::uint32_t number, GmdTextStream& out);

// big_endian: the table's fields are byte-reversed (every platform but pc). simple: the text has
// no header lines and no text numbers.
GmdTextResult CheckGmdTable(std::span<const std::uint8_t> table, bool big_endian, bool simple);

// Writes the text of a table that CheckGmdTable accepted ("\r\n" line ends, no line break after
// the last line unless the last text ends in one, which the reader then keeps); for kBadLanguage
// only what comes before the language word. Nothing for other tables.
void WriteGmdText(std::span<const std::uint8_t> table, bool big_endian, bool simple, GmdTextStream& out);

// Both in one, with the whole text in the result.
GmdTextResult GmdTableToText(std::span<const std::uint8_t> table, bool big_endian, bool simple);

// What the tool's reader finds wrong with a table that the text parser built (see
// ParseGmdText), or nothing: it is damaged (a count that its names or texts do not fill), or its
// full text would not give it back (a name with a line break, a text with a line that reads as
// the start of a new text).
std::optional<std::string> GmdReadBackFault(std::span<const std::uint8_t> table, bool big_endian);
