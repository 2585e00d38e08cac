/*
 * Runs a program found through PATH with posix_spawnp and can give it text on standard input. Its
 * output and errors go to the terminal, to nothing, into the result, or through a line filter.
 * Buffered output is flushed and key mode is left before the spawn, so the child's output comes
 * after the parent's and the child finds an ordinary terminal. A single poll loop feeds the input
 * and drains both pipes together, so a child that is stuck writing to one pipe cannot stall the
 * exchange. Afterwards the child is reaped and its exit code and peak memory are recorded.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "platform/common/line_filter.h"
#include "platform/platform.h"
#include "platform/posix/terminal_mode.h"

extern char** environ;

namespace platform {
namespace {

// A pipe whose ends close themselves.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read_end = fds[0];
        write_end = fds[1];
        return true;
    }
    // Setting the descriptor to -1 lets the poll loop treat this end as closed and keeps the
    // destructor from closing it a second time.
    static void close_fd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~Pipe() {
        close_fd(read_end);
        close_fd(write_end);
    }
};

bool wants_pipe(Output mode) {
    return mode == Output::capture || mode == Output::filter_lines;
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildResult result;
    if (argv.empty()) return result;

    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    detail::leave_key_mode();
    ::signal(SIGPIPE, SIG_IGN);

    Pipe in, out, err;
    // If a pipe cannot be made, started stays false and any pipe already opened is closed by its
    // Pipe object.
    if ((options.input && !in.open()) || (wants_pipe(options.out) && !out.open()) ||
        (wants_pipe(options.err) && !err.open())) {
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input) {
        posix_spawn_file_actions_adddup2(&actions, in.read_end, STDIN_FILENO);
    } else if (!::isatty(STDIN_FILENO)) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (options.out == Output::discard) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else if (wants_pipe(options.out)) {
        posix_spawn_file_actions_adddup2(&actions, out.write_end, STDOUT_FILENO);
    }
    if (options.err == Output::discard) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else if (options.err == Output::join_output) {
        // File actions run in order, so this copies standard output as it was redirected above,
        // whether to /dev/null or to the pipe.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else if (wants_pipe(options.err)) {
        posix_spawn_file_actions_adddup2(&actions, err.write_end, STDERR_FILENO);
    }

    std::vector<char*> args;
    // The pointers stay valid because argv outlives the spawn, and the const_cast only fits the
    // char* array that posix_spawnp takes.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    int spawn_error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawn_error != 0) return result;
    result.started = true;

    // A read end reports end of file only once every write end is closed, and that includes the
    // parent's copies, so these must close now.
    Pipe::close_fd(in.read_end);
    Pipe::close_fd(out.write_end);
    Pipe::close_fd(err.write_end);

    std::string_view to_write = options.input ? std::string_view(*options.input) : std::string_view();
    // Empty input is closed at once, so the child sees the end of its input without waiting for
    // the loop.
    if (options.input && to_write.empty()) Pipe::close_fd(in.write_end);
    detail::LineFilter filter(options.filter_word);
    std::string shown;  // filtered output not yet passed on
    std::string error_text;
    char buffer[65536];

    while (in.write_end >= 0 || out.read_end >= 0 || err.read_end >= 0) {
        pollfd fds[3];
        int count = 0;
        int in_index = -1, out_index = -1, err_index = -1;
        if (in.write_end >= 0) in_index = count, fds[count++] = {in.write_end, POLLOUT, 0};
        if (out.read_end >= 0) out_index = count, fds[count++] = {out.read_end, POLLIN, 0};
        if (err.read_end >= 0) err_index = count, fds[count++] = {err.read_end, POLLIN, 0};
        // A timeout of -1 waits without limit, and any poll error other than EINTR ends the
        // exchange.
        if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // revents also reports an error or a hang-up once the child has closed its input. The
        // write then fails with a lasting error and the rest of the input is dropped.
        if (in_index >= 0 && fds[in_index].revents) {
            ssize_t wrote = ::write(in.write_end, to_write.data(), to_write.size());
            if (wrote > 0) to_write.remove_prefix(static_cast<std::size_t>(wrote));
            if (wrote < 0 && errno != EINTR && errno != EAGAIN) to_write = {};
            if (to_write.empty()) Pipe::close_fd(in.write_end);
        }
        auto drain = [&](int index, int& fd, std::string& sink) {
            if (index < 0 || !fds[index].revents) return;
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                sink.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                Pipe::close_fd(fd);
            }
        };
        if (options.out == Output::filter_lines) {
            drain(out_index, out.read_end, shown);
            // Each chunk goes to the filter as soon as it is read, so shown holds at most one
            // read's worth of bytes.
            filter.feed(shown);
            shown.clear();
        } else {
            drain(out_index, out.read_end, result.output);
        }
        // When output is captured, errors collect separately and are appended only after all
        // output. Otherwise they mix into result.output in arrival order.
        drain(err_index, err.read_end, options.out == Output::capture ? error_text : result.output);
    }
    if (options.out == Output::filter_lines) filter.finish();
    if (options.out == Output::capture && options.err == Output::capture) result.output += error_text;

    int status = 0;
    rusage usage{};
    // wait4 is repeated when a signal interrupts it, because the child may still be running after
    // its pipes have closed.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.peak_memory = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // given in KiB
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A child killed by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
        result.exit_code = 128 + WTERMSIG(status);
    }
    return result;
}

}  // namespace platform
