/*
 * Clears the screen, sets the title, paints colours and pauses for a key on the Windows console,
 * through console calls on the standard output handle. Calls that change the screen first flush
 * stdout, so text printed earlier lands before the change and not after it. When standard output
 * is not a console, GetConsoleScreenBufferInfo fails: clear_screen then writes a form feed
 * instead, and paint_buffer does nothing.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

HANDLE output_handle() {
    return ::GetStdHandle(STD_OUTPUT_HANDLE);
}

void write_raw(std::string_view text) {
    write_text(text);
    flush_output();
}

// Gives every cell of the screen buffer the attribute, as "color" does.
void paint_buffer(WORD attribute) {
    HANDLE out = output_handle();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(out, &info)) return;
    // Covers the whole buffer, scrollback included, not just the visible window. For example, 120
    // columns by 9001 rows gives 1,080,120 cells.
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD written = 0;
    ::FillConsoleOutputAttribute(out, attribute, cells, COORD{0, 0}, &written);
    ::SetConsoleTextAttribute(out, attribute);
}

}  // namespace

void clear_screen() {
    // Otherwise text still buffered by stdio would be drawn after the clear and stay on screen.
    std::fflush(stdout);
    HANDLE out = output_handle();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(out, &info)) {
        write_raw("\f");  // as "cls" does when output is redirected
        return;
    }
    // The buffer is filled with blanks in its current attribute, and then the cursor goes back to
    // the top left.
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD written = 0;
    ::FillConsoleOutputCharacterA(out, ' ', cells, COORD{0, 0}, &written);
    ::FillConsoleOutputAttribute(out, info.wAttributes, cells, COORD{0, 0}, &written);
    ::SetConsoleCursorPosition(out, COORD{0, 0});
}

void set_title(std::string_view title) {
    ::SetConsoleTitleA(std::string(title).c_str());
}

void set_colour(std::string_view code) {
    std::fflush(stdout);
    // Only these three codes change anything; any other is ignored. In an attribute the high four
    // bits are the background and the low four the foreground, so 0x1F is white on blue.
    if (code == "1f")
        paint_buffer(0x1F);
    else if (code == "2f")
        paint_buffer(0x2F);
    else if (code == "4f")
        paint_buffer(0x4F);
}

void pause() {
    write_raw("Press any key to continue . . . ");
    read_key();
    write_raw("\n");
}

}  // namespace platform
