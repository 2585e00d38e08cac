/*
 * Reads keys and lines from standard input through a KeyReader over StdinSource, or through a
 * scripted reader when there is one. Before its first read from a terminal the source enters key
 * mode (no line editing, no echo, a read returns after one byte), saving the earlier mode;
 * leave_key_mode, an exit handler and a SIGINT/SIGTERM handler put it back. read_line leaves key
 * mode and sets line_mode_ while it runs, so the terminal's own line editing applies.
 */
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/common/key_translation.h"
#include "platform/common/scripted_input.h"
#include "platform/platform.h"
#include "platform/posix/terminal_mode.h"

namespace platform {
namespace detail {
namespace {

termios saved_mode;
// sig_atomic_t because restore_on_signal reads and clears it inside a signal handler.
volatile sig_atomic_t in_key_mode = 0;
bool handlers_installed = false;

// Restores the saved mode only if key mode was entered, then resets the default action and raises
// the signal again, so the process ends as it would have without this handler.
void restore_on_signal(int signal_number) {
    if (in_key_mode) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        in_key_mode = 0;
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    std::atexit([] { leave_key_mode(); });
    struct sigaction action {};
    action.sa_handler = restore_on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

class StdinSource final : public ByteSource {
  public:
    int next_byte(std::int64_t timeout_ns) override {
        // Bytes left from an earlier read are handed out before stdin is read again.
        if (pos_ < len_) return buffer_[pos_++];
        if (is_terminal_ && !line_mode_) enter_key_mode();
        if (timeout_ns >= 0) {
            pollfd fd{STDIN_FILENO, POLLIN, 0};
            // Rounds up to whole milliseconds so a positive wait never becomes 0: 1 ns gives 1 ms,
            // 1 500 000 ns gives 2 ms.
            int ms = static_cast<int>((timeout_ns + 999'999) / 1'000'000);
            int ready;
            do {
                ready = ::poll(&fd, 1, ms);
            } while (ready < 0 && errno == EINTR);
            if (ready == 0) return timed_out;
        }
        ssize_t got;
        do {
            got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
        } while (got < 0 && errno == EINTR);
        // End of input and a read error both report ended.
        if (got <= 0) return ended;
        len_ = static_cast<std::size_t>(got);
        pos_ = 0;
        return buffer_[pos_++];
    }

    bool is_terminal_ = ::isatty(STDIN_FILENO) != 0;
    // While a whole line is read, the terminal stays in its own line mode: it echoes what is
    // typed and handles Backspace, and hands over the finished line.
    bool line_mode_ = false;

  private:
    unsigned char buffer_[256];
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
};

StdinSource& source() {
    static StdinSource instance;
    return instance;
}

KeyReader& reader() {
    if (KeyReader* scripted = scripted_reader()) return *scripted;
    // Terminals send an escape sequence in one write; 30 ms tells it from a lone Escape.
    static KeyReader instance(source(), 30'000'000);
    return instance;
}

}  // namespace

void enter_key_mode() {
    if (in_key_mode || !::isatty(STDIN_FILENO)) return;
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    install_handlers();
    termios keys = saved_mode;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    in_key_mode = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &keys);
}

void leave_key_mode() {
    if (!in_key_mode) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    in_key_mode = 0;
}

}  // namespace detail

bool key_waiting() {
    return detail::reader().key_waiting(0);
}

bool key_waiting_within(std::int64_t timeout_ns) {
    return detail::reader().key_waiting(timeout_ns < 0 ? 0 : timeout_ns);
}

int read_key() {
    return detail::reader().read_key();
}

std::optional<std::string> read_line() {
    if (detail::scripted_reader()) return detail::reader().read_line();
    detail::leave_key_mode();
    detail::source().line_mode_ = true;
    std::optional<std::string> line = detail::reader().read_line();
    detail::source().line_mode_ = false;
    return line;
}

}  // namespace platform
