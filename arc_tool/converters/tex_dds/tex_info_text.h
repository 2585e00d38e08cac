// The texture info text of pc and ps3 textures: the header fields that a DDS image cannot hold,
// as "key=value" lines, so that a texture can be rebuilt from its edited DDS.
//
// The text starts with a line "TEX"; every line ends in "\r\n"; integers are signed decimals
// (a u32 of 2^31 or more is written negative and reads back to the same bits); a float has six
// decimals where they give back its bits, else as many digits as that takes, and a NaN other than
// the quiet "nan" of its sign shows its fraction bits, as in "nan(0x400001)" (float_text.h). The
// reader takes lines ending in CR LF, LF or CR, finds keys by substring and stops at the first
// line without "=".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "arc_tool/converters/tex_dds/tex_header.h"

// The longest line of an info text. The readers take every line whole, and a text that holds a
// longer one before the end of its reading is refused (LongInfoTextLineFault), never read in
// parts.
inline constexpr std::size_t kInfoTextLineLimit = 1059;
// Takes the next line of text (without its line end: CR LF, LF or a lone CR) into line, whole;
// false at the end of the text.
bool NextInfoTextLine(std::string_view& text, std::string_view& line);
// Why a text whose line number (from 1) is longer than kInfoTextLineLimit is refused.
std::string LongInfoTextLineFault(std::size_t number);

// Hands each "key=value" line of an info text to use(line, key, value), from the line after the
// first (which names a texture: "TEX") to the first line without "=", until use returns false.
// False when the first line names no texture. stopped_at, when given, learns the number (from 1)
// of the line without "=" that ended the reading, or 0 when the reading ran to the end;
// long_line the number of the first line before that one (the first line too) that is longer
// than kInfoTextLineLimit, or 0.
template <typename Use>
bool ForEachInfoLine(std::string_view text, Use use, std::size_t* stopped_at = nullptr,
                     std::size_t* long_line = nullptr) {
    std::string_view line;
    if (!NextInfoTextLine(text, line) || line.find("TEX") == std::string_view::npos) return false;
    std::size_t number = 1;
    const auto note_length = [&]() {
        if (long_line != nullptr && *long_line == 0 && line.size() > kInfoTextLineLimit) *long_line = number;
    };
    note_length();
    while (NextInfoTextLine(text, line)) {
        ++number;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            if (stopped_at != nullptr) *stopped_at = number;
            break;
        }
        note_length();
        if (!use(line, line.substr(0, equals), line.substr(equals + 1))) break;
    }
    return true;
}

// The text of an RE5 texture: Texversion, Textype, Width, Height, Mips, Byte1-3, Float1-3,
// Uint1-3.
std::string WriteTexInfoTextRe5(const TexHeaderRe5& header);
// The text of an RE6 or DMC4SE texture (by layout): Texversion, Textype, Width, Height, Mips,
// Uint1, Byte1-3 and "DDSFormat=" with the given kind name.
std::string WriteTexInfoTextRe6(const TexHeaderRe6& header, TexLayout layout, std::string_view dds_format);

// Fills the record of the layout that tex_format selects (RE5 for 0, RE6 for 1 and 2; the other
// pointer may be null) from the text's value lines. True when a "Texversion" line names a version
// of that layout family ("RE5", or "RE6"/"DMC4SE" for either of the other two); false for a first
// line without "TEX", a version of the other family, no version line, or another tex_format.
// Width, Height and Mips are stored for RE5 and Mips for RE6, though the DDS later decides them.
bool ParseTexInfoText(std::string_view text, int tex_format, TexHeaderRe5* re5, TexHeaderRe6* re6);

// The first value line whose value the texture's header cannot hold as it stands, quoted with
// why: a line longer than kInfoTextLineLimit (the first line too), a number that is none or more
// than its field holds (a byte -128 to 255, a u32 -2147483648 to 4294967295), a float that is
// none; else the first field that the layout keeps and that the
// text does not give (before the line without "=" that ends the reading). Nothing when every
// such field is given and fits. Width, Height and Mips are not looked at: the DDS decides them.
std::optional<std::string> TexInfoTextFault(std::string_view text, int tex_format);

// ParseTexInfoText over the file at path (tool path text); false, silently, when it cannot be read.
bool ReadTexInfoText(const std::string& path, int tex_format, TexHeaderRe5* re5, TexHeaderRe6* re6);
