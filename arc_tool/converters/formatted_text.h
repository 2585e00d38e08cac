// printf-style formatting into std::string, for converter texts built in memory.
#pragma once

#include <string>

#include "arc_tool/log.h"

// Appends the formatted text to out, however long it is.
void AppendFormatted(std::string& out, const char* format, ...) TAVROC_PRINTF_LIKE(2, 3);
// The formatted text.
std::string FormattedText(const char* format, ...) TAVROC_PRINTF_LIKE(1, 2);
