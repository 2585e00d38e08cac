// LogMessage: the tool's one routine for messages. It prints the formatted text to standard
// output and, while "log.txt" is open, writes the text up to its first line break followed by
// "\r\n" (or the whole text without a line end when it holds no line break). "-silent" turns
// both off.
#pragma once

#if defined(__GNUC__)
#define TAVROC_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define TAVROC_PRINTF_LIKE(f, a)
#endif

inline constexpr int kLogBufferSize = 2000;

// A message longer than 1999 characters is cut to its first 1999.
void LogMessage(const char* format, ...) TAVROC_PRINTF_LIKE(1, 2);

// Opens "log.txt" in the working folder (truncating it) unless "-silent" is set.
void OpenLogFile();
void CloseLogFile();
