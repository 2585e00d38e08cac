// windows.h comes first: the other Windows headers build on it.
#include <windows.h>

#include <conio.h>

#include "platform/common/key_translation.h"
#include "platform/common/scripted_input.h"
#include "platform/platform.h"
#include "platform/win32/text_conversion.h"

namespace platform {
namespace detail {
namespace {

HANDLE input_handle() {
    return ::GetStdHandle(STD_INPUT_HANDLE);
}

bool input_is_console() {
    // A scripted reader, when set, takes the place of any console, so the console paths are
    // skipped.
    if (scripted_reader()) return false;
    DWORD mode = 0;
    return ::GetConsoleMode(input_handle(), &mode) != 0;
}

// Standard input that is a pipe, a file or the null device: its bytes are the keys.
class HandleSource final : public ByteSource {
  public:
    int next_byte(std::int64_t timeout_ns) override {
        if (pos_ < len_) return buffer_[pos_++];
        HANDLE handle = input_handle();
        // Only a pipe can be polled for waiting bytes; a file or the null device is read straight
        // away, and a negative timeout waits inside ReadFile.
        if (::GetFileType(handle) == FILE_TYPE_PIPE && timeout_ns >= 0) {
            std::int64_t deadline = monotonic_ns() + timeout_ns;
            for (;;) {
                DWORD available = 0;
                // A failed peek, as when the writing end is closed, leaves the read below to
                // report the end.
                if (!::PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) break;  // ended
                if (available > 0) break;
                if (monotonic_ns() >= deadline) return timed_out;
                ::Sleep(5);
            }
        }
        DWORD got = 0;
        // The 256-byte buffer is refilled only after every byte of the last read has been handed
        // out.
        if (!::ReadFile(handle, buffer_, sizeof buffer_, &got, nullptr) || got == 0) return ended;
        len_ = got;
        pos_ = 0;
        return buffer_[pos_++];
    }

  private:
    unsigned char buffer_[256];
    DWORD len_ = 0;
    DWORD pos_ = 0;
};

KeyReader& reader() {
    if (KeyReader* scripted = scripted_reader()) return *scripted;
    static HandleSource source;
    static KeyReader instance(source, 30'000'000);
    return instance;
}

}  // namespace
}  // namespace detail

bool key_waiting() {
    if (detail::input_is_console()) return _kbhit() != 0;
    return detail::reader().key_waiting(0);
}

bool key_waiting_within(std::int64_t timeout_ns) {
    // A negative timeout polls once: the reader gets zero, and on the console the deadline is
    // already past after the first _kbhit.
    if (!detail::input_is_console()) return detail::reader().key_waiting(timeout_ns < 0 ? 0 : timeout_ns);
    std::int64_t deadline = monotonic_ns() + timeout_ns;
    for (;;) {
        if (_kbhit()) return true;
        if (monotonic_ns() >= deadline) return false;
        ::Sleep(10);
    }
}

int read_key() {
    if (detail::input_is_console()) return _getch();
    return detail::reader().read_key();
}

std::optional<std::string> read_line() {
    if (detail::input_is_console()) {
        std::string line;
        int c;
        while ((c = std::getchar()) != EOF && c != '\n') line += static_cast<char>(c);
        if (c == EOF && line.empty()) return std::nullopt;
        // The CR of a CRLF ending is dropped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Typed in the console's input code page; UTF-8 from here on, as every text of the programs.
        return detail::narrow(detail::widen_from(::GetConsoleCP(), line));
    }
    return detail::reader().read_line();
}

}  // namespace platform
