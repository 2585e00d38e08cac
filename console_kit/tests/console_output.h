// Captures what the console kit writes to standard output, with line ends as "\n".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace console_kit::test {

inline void start_capture() {
    ::testing::internal::CaptureStdout();
}

inline std::string captured() {
    std::string text = ::testing::internal::GetCapturedStdout();
    std::string normal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        normal += text[i];
    }
    return normal;
}

inline std::string repeat(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// One row of a box as print_box draws it: indent, frame, inner text, frame.
inline std::string box_row(std::size_t indent, const std::string& inner) {
    const auto& f = platform::box_chars;
    return std::string(indent, ' ') + std::string(f.vertical) + inner + std::string(f.vertical) + "\n";
}

inline std::string box_top(std::size_t indent, std::size_t width) {
    const auto& f = platform::box_chars;
    return std::string(indent, ' ') + std::string(f.top_left) + repeat(f.horizontal, width) +
           std::string(f.top_right) + "\n";
}

inline std::string box_bottom(std::size_t indent, std::size_t width) {
    const auto& f = platform::box_chars;
    return std::string(indent, ' ') + std::string(f.bottom_left) + repeat(f.horizontal, width) +
           std::string(f.bottom_right) + "\n";
}

}  // namespace console_kit::test
