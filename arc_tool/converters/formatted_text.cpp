#include "arc_tool/converters/formatted_text.h"

#include <cstdarg>
#include <cstdio>

namespace {

void AppendFormattedList(std::string& out, const char* format, std::va_list arguments) {
    char small[256];
    std::va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length <= 0) return;
    if (static_cast<std::size_t>(length) < sizeof small) {
        out.append(small, static_cast<std::size_t>(length));
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data() + start, static_cast<std::size_t>(length) + 1, format, arguments);
    out.resize(start + static_cast<std::size_t>(length));
}

}  // namespace

void AppendFormatted(std::string& out, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    AppendFormattedList(out, format, arguments);
    va_end(arguments);
}

std::string FormattedText(const char* format, ...) {
    std::string out;
    std::va_list arguments;
    va_start(arguments, format);
    AppendFormattedList(out, format, arguments);
    va_end(arguments);
    return out;
}
