/*
 * Formats printf-style text into std::string, quotes user text for messages, trims reader messages
 * into causes, and writes integers and fixed decimals through std::to_chars. AppendFormatted,
 * FormattedText and FormattedTextList all go through AppendFormattedList. It tries a 256-byte
 * stack buffer first and formats a second time straight into the string only when the text does
 * not fit. AppendFixed uses std::to_chars for finite values with a precision from 0 to 40, and
 * printf for everything else.
 */
#include "arc_tool/converters/formatted_text.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

void AppendFormattedList(std::string& out, const char* format, std::va_list arguments) {
    char small[256];
    std::va_list copy;
    // vsnprintf uses up the va_list it is given, so the first pass runs on a copy and the original
    // stays usable for the second pass.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A negative result (a formatting error) or an empty text appends nothing.
    if (length <= 0) return;
    if (static_cast<std::size_t>(length) < sizeof small) {
        out.append(small, static_cast<std::size_t>(length));
        return;
    }
    const std::size_t start = out.size();
    // One byte more for the NUL that vsnprintf writes, which is trimmed off again below. For
    // example, a 300-byte text grows the string by 301 bytes, then leaves it at start + 300.
    out.resize(start + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, arguments);
    out.resize(start + static_cast<std::size_t>(length));
}

// Enough for the fixed form of any double with up to kMaxFixedPrecision decimals: 309 digits
// before the point, the sign, the point and the decimals.
constexpr int kMaxFixedPrecision = 40;
constexpr std::size_t kFixedBufferSize = 320 + kMaxFixedPrecision;

}  // namespace

void AppendFormatted(std::string& out, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    AppendFormattedList(out, format, arguments);
    va_end(arguments);
}

std::string FormattedText(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string out = FormattedTextList(format, arguments);
    va_end(arguments);
    return out;
}

std::string FormattedTextList(const char* format, std::va_list arguments) {
    std::string out;
    AppendFormattedList(out, format, arguments);
    return out;
}

std::string QuotedExcerpt(std::string_view text) {
    std::size_t length = text.size();
    const bool cut = length > kQuotedExcerptLength;
    if (cut) {
        length = kQuotedExcerptLength;
        // Back to the first byte of the character that the cut would split.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    std::string quoted(text.substr(0, length));
    for (char& c : quoted) {
        // Tab, line breaks and DEL become "?" too.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (cut) quoted += "...";
    return quoted;
}

std::string MessageAsCause(std::string_view line, std::string_view otherwise) {
    if (line.starts_with("Error: ")) line.remove_prefix(7);
    while (!line.empty() && (line.back() == '\n' || line.back() == '.')) line.remove_suffix(1);
    return std::string(line.empty() ? otherwise : line);
}

void AppendUnsignedDecimal(std::string& out, std::uint64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void AppendSignedDecimal(std::string& out, std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void AppendFixed(std::string& out, double value, int precision) {
    // std::to_chars gives printf's digits, rounding included, for every finite value; the
    // spelling of infinities and NaNs is left to printf itself.
    if (!std::isfinite(value) || precision < 0 || precision > kMaxFixedPrecision) {
        // This path covers infinities, NaNs and precisions outside 0 to 40, including negative
        // ones.
        AppendFormatted(out, "%.*f", precision, value);
        return;
    }
    char text[kFixedBufferSize];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    out.append(text, result.ptr);
}
