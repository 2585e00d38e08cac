// printf-style formatting into std::string, for converter texts built in memory, and the number
// forms of the long texts written without a format string.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "arc_tool/log.h"

// Appends the formatted text to out, however long it is.
void AppendFormatted(std::string& out, const char* format, ...) TAVROC_PRINTF_LIKE(2, 3);
// The formatted text.
std::string FormattedText(const char* format, ...) TAVROC_PRINTF_LIKE(1, 2);
std::string FormattedTextList(const char* format, std::va_list arguments);

// A text of a user's file, as a message quotes it: at most kQuotedExcerptLength bytes (cut at a
// whole UTF-8 character and followed by "..."), each control character shown as "?", so that a
// long or broken line never breaks the message.
inline constexpr std::size_t kQuotedExcerptLength = 60;
std::string QuotedExcerpt(std::string_view text);

// A reader's line as the cause inside another message: without its "Error: ", its line break and
// its closing full stop; otherwise when nothing is left.
std::string MessageAsCause(std::string_view line, std::string_view otherwise);

// The texts of printf's "%llu" and "%lli" ("%u" and "%i" of a value widened to 64 bits).
void AppendUnsignedDecimal(std::string& out, std::uint64_t value);
void AppendSignedDecimal(std::string& out, std::int64_t value);
// The text of printf's "%.<precision>f", byte for byte (a float is widened to double first, as
// printf's arguments are).
void AppendFixed(std::string& out, double value, int precision);
