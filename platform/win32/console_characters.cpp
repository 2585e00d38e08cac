// The characters a console shows for the bytes the programs print.
#include <algorithm>

#include "platform/platform.h"
#include "platform/win32/text_conversion.h"

namespace platform::detail {
namespace {

struct FrameCharacter {
    std::string_view byte;
    wchar_t character;
};

// The frame bytes of box_chars (code page 437) and the characters they stand for there.
constexpr FrameCharacter frame_characters[] = {
    {box_chars.top_left, L'\u2554'},    {box_chars.top_right, L'\u2557'},
    {box_chars.bottom_left, L'\u255A'}, {box_chars.bottom_right, L'\u255D'},
    {box_chars.horizontal, L'\u2550'},  {box_chars.vertical, L'\u2551'},
};

wchar_t frame_character(char byte) {
    for (const FrameCharacter& frame : frame_characters) {
        if (frame.byte.size() == 1 && frame.byte[0] == byte) return frame.character;
    }
    return 0;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A word of frame bytes alone, such as a box's border or its side, that is not UTF-8.
bool is_frame(std::string_view word) {
    std::wstring utf8;
    return std::all_of(word.begin(), word.end(), [](char c) { return frame_character(c) != 0; }) &&
           !widen_utf8(word, utf8);
}

}  // namespace

std::wstring console_characters(std::string_view text, unsigned code_page) {
    // Text that is UTF-8 throughout, the usual case, holds no frame and reads as it is.
    std::wstring wide;
    if (widen_utf8(text, wide)) return wide;
    wide.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        if (is_blank(text[start])) {
            wide += static_cast<wchar_t>(text[start++]);
            continue;
        }
        std::size_t end = start;
        while (end < text.size() && !is_blank(text[end])) ++end;
        const std::string_view word = text.substr(start, end - start);
        if (is_frame(word)) {
            for (char byte : word) wide += frame_character(byte);
        } else {
            wide += widen_name(word, code_page);
        }
        start = end;
    }
    return wide;
}

}  // namespace platform::detail
