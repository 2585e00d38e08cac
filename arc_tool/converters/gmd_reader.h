// A GMD message table to its editable text: bytes in, text out, no files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

enum class GmdTextStatus {
    kWritten,             // text holds the whole text
    kNotGmd,              // no GMD magic
    kUnsupportedVersion,  // version holds the version found
    kBadLanguage,         // text holds what is written before the language word
    kDamaged,             // damage says what points outside the table
};

struct GmdTextResult {
    GmdTextStatus status = GmdTextStatus::kWritten;
    std::string text;
    std::uint32_t version = 0;
    std::string damage;
};

// The text form ("\r\n" line ends, no line break after the last line). big_endian: the table's
// fields are byte-reversed (every platform but pc). simple: no header lines and no text numbers.
GmdTextResult GmdTableToText(std::span<const std::uint8_t> table, bool big_endian, bool simple);
