// What the fuzz targets of the roads back compare: a side text that a road took, and the text that
// the resource it gave is extracted to again, must say the same. "The same" is the README's list of
// differences that the readers take as none (a byte-order mark, the form of line ends, blanks
// around keys and values, the case of keys, other forms of the same number): these helpers read
// both texts that way, on their own, without the converters' readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text_forms {

// Stops the fuzzer: the road took a text that does not say what it gave.
[[noreturn]] inline void Differs() {
    __builtin_trap();
}

std::string_view WithoutMark(std::string_view text);
std::string_view Trimmed(std::string_view text);
std::string Lower(std::string_view text);
// The lines of a text, split at CR LF, LF or a lone CR; a last line end gives no empty line.
std::vector<std::string_view> Lines(std::string_view text);

struct KeyValue {
    std::string_view key;    // trimmed
    std::string_view value;  // trimmed
    bool hasEquals = false;
};
KeyValue SplitAtEquals(std::string_view line);

// Whole numbers as the texts give them (an optional sign and decimal digits; hexadecimal with "0x"
// where hex is true): the same when their low `bits` bits are. False for a text that is no such
// number.
bool SameBits(std::string_view given, std::string_view written, unsigned bits, bool hex = false);
// A float (or double) as the text gives it and as the writer wrote it: the same bits. A NaN is
// "nan" (the quiet one of its sign) or "nan(0x<fraction>)" with its sign; any other number is read
// as strtof (strtod) reads it. False for a text that is no such number.
bool SameFloat(std::string_view given, std::string_view written);
bool SameDouble(std::string_view given, std::string_view written);

}  // namespace text_forms
