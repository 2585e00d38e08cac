/*
 * Writes console output for the console programs: single lines on standard output or error, a
 * block of lines under a rule, and text boxes framed with the platform's box characters. Box
 * widths are counted in screen columns, not bytes. On Windows each byte is one column; elsewhere
 * only UTF-8 lead bytes count. A file-wide flag set through set_blank_line_before_box adds an
 * empty line before every top border until it is changed again.
 */
#include "console_kit/console_text.h"

#include <algorithm>
#include <string>

#include "platform/platform.h"

namespace console_kit {
namespace {

bool blank_line_before_box = false;

struct BoxLayout {
    std::size_t indent;
    std::size_t width;
    bool centered;
};

// Any style other than left or centred, including values above narrow and negative ones, gets the
// narrow layout.
BoxLayout layout_of(int style) {
    if (style == box_left) return {4, 60, false};
    if (style == box_centered) return {1, 66, true};
    return {4, 45, false};
}

// Screen columns of a text. The frame characters are one byte each in code page 437; on
// systems whose console speaks UTF-8 each character counts once, whatever its byte count.
std::size_t columns(std::string_view text) {
    if constexpr (platform::is_windows) return text.size();
    // UTF-8 continuation bytes have the form 10xxxxxx; counting every other byte counts
    // characters, so a two-byte accented letter counts once.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first count columns of a text, never splitting a character.
std::string first_columns(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool starts_character = platform::is_windows || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // The character that would be number count+1 ends the prefix before its first byte: count
        // 3 on "abcdef" returns "abc" when i reaches 3.
        if (starts_character && seen++ == count) return text.substr(0, i);
    }
    // A text of count columns or fewer comes back whole.
    return text;
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

}  // namespace

void write_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    // Only standard output is flushed here; write_error_line writes without a flush.
    platform::write_text(line);
    platform::flush_output();
}

void write_error_line(std::string_view text) {
    std::string line(text);
    line += '\n';
    platform::write_text(line, platform::Stream::error);
}

void print_ruled_lines(const std::vector<std::string>& lines, char rule) {
    if (lines.empty()) return;
    write_line();
    std::size_t longest = 0;
    for (const std::string& line : lines) {
        write_line(" " + line);
        // The rule length comes from the line without its leading blank, so two longer covers that
        // blank and one more: "ab" and "abcd" give a rule of 6.
        longest = std::max(longest, columns(line));
    }
    if (rule != 0) write_line(std::string(longest + 2, rule));
}

void print_box(const std::vector<std::string>& lines, int style, bool top, bool bottom) {
    const BoxLayout box = layout_of(style);
    const auto& frame = platform::box_chars;
    const std::string indent(box.indent, ' ');
    const std::string border = repeated(frame.horizontal, box.width);

    if (top) {
        if (blank_line_before_box) write_line();
        write_line(indent + std::string(frame.top_left) + border + std::string(frame.top_right));
    }
    for (const std::string& line : lines) {
        std::string text = line;
        // A cut line keeps width-5 columns plus "...", which is width-2 columns; with one blank
        // before and one after it fills the inner width. Left style: 55 + 3 = 58 of 60. The cut
        // also keeps the subtractions below from going under zero.
        if (columns(text) > box.width - 2) text = first_columns(text, box.width - 5) + "...";
        // Centred text gets the smaller half of the spare columns before it: width 66 and 10
        // columns give (66-10-1)/2+1 = 28 blanks, then 28 after; 5 columns give 31 before and 30
        // after.
        std::size_t before = box.centered ? (box.width - columns(text) - 1) / 2 + 1 : 1;
        text.insert(0, before, ' ');
        std::size_t used = columns(text);
        // Padding brings the text up to the inner width; a text already that wide gets none.
        if (used < box.width) text.append(box.width - used, ' ');
        write_line(indent + std::string(frame.vertical) + text + std::string(frame.vertical));
    }
    if (bottom)
        write_line(indent + std::string(frame.bottom_left) + border + std::string(frame.bottom_right));
}

void set_blank_line_before_box(bool on) {
    blank_line_before_box = on;
}

}  // namespace console_kit
