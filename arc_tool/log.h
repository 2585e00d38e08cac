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

#include <string>
#include <vector>

// Messages are formatted in a buffer of kLogBufferSize characters; a longer one is formatted
// whole on the heap, so that no message loses its end or its line break. (Texts that a message
// quotes from a user's file are shortened by the caller, see QuotedExcerpt.)
void LogMessage(const char* format, ...) TAVROC_PRINTF_LIKE(1, 2);

// A message formatted but not given out yet: while a run holds back its messages (see
// write_run.h), each message joins its list in order instead of being shown.
struct HeldMessage {
    std::string text;
    bool logged = true;    // else printed only, "-silent" or not (a converter's own printf)
    std::size_t file = 0;  // the held file whose writing the message reports, from 1; 0 none
};
// Messages go to the list from now on; nullptr shows them again as they come.
void HoldMessagesIn(std::vector<HeldMessage>* held);
// Gives out a message as LogMessage would, or prints it only.
void ShowMessage(const HeldMessage& message);
// As LogMessage, for a message that reports that the held file numbered file was written; without
// a list holding messages back, it is shown at once.
void LogFileMessage(std::size_t file, const char* format, ...) TAVROC_PRINTF_LIKE(2, 3);
// Printed on the console only, also with "-silent", not logged.
void PrintFileMessage(std::size_t file, const char* format, ...) TAVROC_PRINTF_LIKE(2, 3);

// Opens "log.txt" in the working folder (truncating it) unless "-silent" is set.
void OpenLogFile();
void CloseLogFile();
