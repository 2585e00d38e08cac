// Small text and byte functions shared by the archive code and the resource converters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// Cuts the line at its first "=" and returns in value everything after it (later "=" included).
// A line without "=" is left as it is and the value is empty.
void SplitKeyValue(std::string& line, std::string& value);

// Removes the leading run of blanks and tabs.
void TrimLeadingBlanks(std::string& text);
// The text without the blanks and tabs around it.
std::string_view WithoutBlanksAround(std::string_view text);

// Creates every folder named in the path, outermost first ("\" or "/" separated); the part after
// the last separator is a file name and is not created. Failures are ignored.
void CreateFoldersOfPath(std::string_view path);

// Reverses each group of group_length bytes until 4 bytes are done (4 swaps one u32).
void ReverseByteOrder(int group_length, std::uint8_t* bytes);

// Reverses length bytes (1 to 8) in place.
void ReverseBytes(int length, std::uint8_t* bytes);

// Reads 4 bytes at the cursor in the given byte order and advances the cursor by 4. Reading past
// the buffer gives 0.
std::uint32_t ReadU32(std::span<const std::uint8_t> buffer, std::size_t& cursor, bool little_endian);

// 8 upper-case hex digits of 4 bytes, in memory order (reverse false) or from the fourth to the
// first byte (reverse true).
std::string U32ToHexText(bool reverse, const std::uint8_t* bytes);

// Value of the two hex digits at position; characters that are not hex digits count 0.
std::uint8_t ParseHexByte(std::size_t position, std::string_view text);

// True when the text is exactly 8 hex digits.
bool IsHashText(std::string_view text);

// Everything after the last "." of the path; empty when there is none.
std::string GetExtensionAfterLastDot(std::string_view path);

// One decimal or hexadecimal number ("0x8000", "$10", "10h" after a digit...), as the codec
// parameter texts write them.
std::int32_t ParseNumber(std::string_view text);

// Reads successive numbers of the text into the targets; targets after the last number keep
// their values.
void ParseNumberList(std::string_view text, std::initializer_list<std::int32_t*> targets);

// A decimal command-line value: leading blanks, an optional sign, digits up to the first other
// character; text without digits gives 0.
std::int32_t ParseDecimal(std::string_view text);

// Case-insensitive comparison of ASCII texts. Inline: readers call it for every tag and key, most
// often with texts of other lengths or of the same case.
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
std::string ToLowerAscii(std::string_view text);
