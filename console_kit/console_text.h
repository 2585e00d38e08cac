// Framed text boxes, ruled lines and line output on standard output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console_kit {

// Layout argument of print_box.
enum box_style : int {
    box_left = 0,      // indent 4, inner width 60, text left after one blank
    box_centered = 1,  // indent 1, inner width 66, text centred
    box_narrow = 2,    // indent 4, inner width 45, text left after one blank (2 and above)
};

// Writes the text and a line end to standard output, and flushes (platform::write_text).
void write_line(std::string_view text = {});
// The same on the error stream.
void write_error_line(std::string_view text);

// An empty list prints nothing; otherwise an empty line, each line after one blank and,
// when rule is not 0, a rule of rule characters two longer than the longest line.
void print_ruled_lines(const std::vector<std::string>& lines, char rule);

// Lines inside a double-line frame; lines longer than the inner width minus 2 are cut with "...".
void print_box(const std::vector<std::string>& lines, int style, bool top, bool bottom);

// The AFS/IBIS tool's boxes start with an empty line before the top border.
void set_blank_line_before_box(bool on);

}  // namespace console_kit
