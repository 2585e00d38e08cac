/*
 * Writes console controls for POSIX systems: clearing, window title, colour and a pause prompt,
 * each flushed at once through write_raw. Escape sequences go out only when standard output is a
 * terminal; redirected output gets just a form feed for a clear.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

bool output_is_terminal() {
    return ::isatty(STDOUT_FILENO) != 0;
}

void write_raw(std::string_view text) {
    write_text(text);
    flush_output();
}

}  // namespace

void clear_screen() {
    // Like the command processor's "cls" when output is redirected: a form feed.
    write_raw(output_is_terminal() ? "\x1b[H\x1b[2J\x1b[3J" : "\f");
}

void set_title(std::string_view title) {
    if (!output_is_terminal()) return;
    std::string sequence = "\x1b]0;";
    for (char c : title) {
        // Control bytes and DEL are dropped, so nothing in the title can end the sequence before
        // its closing bell.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) sequence += c;
    }
    sequence += '\a';
    write_raw(sequence);
}

void set_colour(std::string_view code) {
    if (!output_is_terminal()) return;
    // The exit-time reset is registered once, at the first colour set on a terminal, so colour
    // never outlasts the program.
    static bool reset_registered = false;
    if (!reset_registered) {
        reset_registered = true;
        std::atexit([] { write_raw("\x1b[0m"); });
    }
    if (code == "1f")
        write_raw("\x1b[97;44m");
    else if (code == "2f")
        write_raw("\x1b[97;42m");
    else if (code == "4f")
        write_raw("\x1b[97;41m");
}

void pause() {
    write_raw("Press any key to continue . . . ");
    read_key();
    write_raw("\n");
}

}  // namespace platform
