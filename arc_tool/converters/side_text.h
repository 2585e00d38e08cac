// Reading and writing the "key = value" texts that the MOD and LOT converters write beside a
// resource and read back before packing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "arc_tool/log.h"

// The text without the UTF-8 byte-order mark that Windows editors put before it, when it has one.
std::string_view WithoutByteOrderMark(std::string_view text);

// Whether two texts hold the same lines, whatever their line ends (CR LF, LF or CR), whether the
// last line has one, and whether a byte-order mark stands before either.
bool SameTextLines(std::string_view a, std::string_view b);

// The longest line the readers take at once; a longer line goes on as the next one. The
// converters refuse a text that holds one first (LongSideTextLine).
inline constexpr std::size_t kMaxSideTextLine = 2000;
// The "Error: " line for the first line of text (lines end in CR LF, LF or a lone CR) that is
// longer than kMaxSideTextLine, naming its number from 1: "Error: <text_path>: line 3 is longer
// than the 2000 characters that a line may hold. The <kind> stays as it was."; nothing when no
// line is.
std::optional<std::string> LongSideTextLine(std::string_view text, const std::string& text_path,
                                            const char* kind);

// Reads the line that starts at position: the characters up to the next carriage return or line
// feed, at most kMaxSideTextLine of them. The whole run of carriage returns and line feeds after
// it is skipped, with the lines of only blanks and tabs in it, so empty lines vanish, and so do
// lines that are empty but for blanks. False when position is at the end of the text.
bool ReadModTextLine(std::string_view text, std::size_t& position, std::string& line);

// One "key = value" line: split at the first "=", leading blanks and tabs removed from both
// halves and each cut at its first blank and then at its first tab. A line without "=" is all
// key.
struct SideTextField {
    std::string key;
    std::string value;
};
SideTextField SplitSideTextField(std::string line);
// The key of a line as the user wrote it: everything before the first "=", without the blanks and
// tabs around it, of which SplitSideTextField keeps only the first word.
std::string_view SideTextWholeKey(std::string_view line);
// The value of a line as the user wrote it: everything after the first "=", without the blanks
// and tabs around it, of which SplitSideTextField keeps only the first word. Empty without "=".
std::string_view SideTextWholeValue(std::string_view line);

// A whole number as the texts write it: blanks, an optional sign and the leading digits, taken
// modulo 2^32 (so "-1" and "4294967295" give the same bits); text without digits gives 0 and
// more digits than 32 bits hold give the largest value.
std::uint32_t ParseSideTextWhole(std::string_view text);

// The number of a section line ("[ENTRY0001]", "[STRUCT0002]"): the opening, a whole number of
// 32 bits written in decimal and "]", blanks and tabs around them; nothing when the line is no
// such line.
std::optional<std::uint32_t> SectionLineNumber(std::string_view line, std::string_view opening);

// The version line of a side text ("MOD (v1)", "LOT (v1)"): true when its sixth character is
// "v" followed by a decimal number other than 0.
bool HasSideTextVersion(std::string_view first_line);

// Longest path text that the converters form; longer ones are refused, not cut.
inline constexpr std::size_t kMaxConverterPath = 259;
// The MOD listing forms its path in a field of 1600 characters.
inline constexpr std::size_t kMaxModListingPath = 1599;
// False, with "Error: Path <path> is longer than <limit> characters.", for a path over the limit.
bool CheckConverterPathLength(const std::string& path, std::size_t limit = kMaxConverterPath);
