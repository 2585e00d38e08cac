// The editable text of a GMD message table back to the table: text in, bytes out, no files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class GmdParseStatus {
    kBuilt,               // gmd holds the table
    kUnsupportedVersion,  // a VERSION line names a version that is not written
    kNoVersion,           // no VERSION line (a text written with "-simplegmd", or made by hand)
};

struct GmdParseResult {
    GmdParseStatus status = GmdParseStatus::kBuilt;
    std::vector<std::uint8_t> gmd;
    // A LANGUAGE line named no known language; English was taken.
    bool unknownLanguage = false;
};

// Builds the table of versions 0x10201 or 0x10302 from its text. Texts and names of any length
// are carried whole; a line that does not start a new text continues the last one after a CR LF.
// big_endian: the table's fields are byte-reversed (every platform but pc).
GmdParseResult ParseGmdText(std::string_view text, bool big_endian);

// "TEXT", at least four decimal digits and "=": a line that starts a new text, where any other
// line after a text continues it.
bool IsNumberedTextLine(std::string_view line);
