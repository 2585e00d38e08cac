#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/common/stream_bytes.h"
#include "platform/platform.h"
#include "platform/win32/text_conversion.h"

namespace platform {
namespace {

// Whether the stream's handle is a console, asked once per handle: an extraction prints a line
// for each entry.
bool is_console(Stream stream, HANDLE handle) {
    struct Known {
        bool asked = false;
        HANDLE handle = nullptr;
        bool console = false;
    };
    static Known known[2];
    Known& last = known[stream == Stream::output ? 0 : 1];
    if (!last.asked || last.handle != handle) {
        DWORD mode = 0;
        const bool console =
            handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
        last = {true, handle, console};
    }
    return last.console;
}

void write_console(HANDLE console, std::string_view text) {
    const std::wstring wide = detail::console_characters(text, CP_ACP);
    // A piece at a time: older consoles refuse a long one. No character is split.
    constexpr std::size_t piece = 8192;
    for (std::size_t done = 0; done < wide.size();) {
        std::size_t count = std::min(piece, wide.size() - done);
        if (count < wide.size() - done && wide[done + count - 1] >= 0xD800 &&
            wide[done + count - 1] <= 0xDBFF)
            --count;
        DWORD written = 0;
        if (!::WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(count), &written, nullptr))
            return;
        done += count;
    }
}

}  // namespace

void write_text(std::string_view text, Stream stream) {
    HANDLE handle = ::GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (is_console(stream, handle)) {
        std::fflush(stdout);
        write_console(handle, text);
        return;
    }
    detail::write_bytes(text, stream);
}

}  // namespace platform
