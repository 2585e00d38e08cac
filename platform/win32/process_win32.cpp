/*
 * Starts a child program with each standard stream set from ChildOptions: a pipe to the parent,
 * the null device, or an inheritable copy of the parent's own handle. After CreateProcessW the
 * parent closes its copies of the child's ends. A thread then feeds the input pipe, another drains
 * the error pipe, and the calling thread reads or filters the output pipe. Once all are done, it
 * waits for the child and returns its exit code with any captured text.
 */
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "platform/common/line_filter.h"
#include "platform/platform.h"
#include "platform/win32/text_conversion.h"

namespace platform {
namespace {

// Owns one handle; both nullptr and INVALID_HANDLE_VALUE count as none, so reset and the
// destructor skip them.
struct Handle {
    HANDLE value = nullptr;
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (value && value != INVALID_HANDLE_VALUE) ::CloseHandle(value);
        value = nullptr;
    }
};

// A pipe whose child end is inheritable and whose parent end is not.
bool make_pipe(Handle& parent_end, Handle& child_end, bool child_reads) {
    // Both ends are created inheritable and the parent's end is then made not, so the child never
    // holds it open and the pipe can report its end.
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &security, 0)) return false;
    parent_end.value = child_reads ? write_end : read_end;
    child_end.value = child_reads ? read_end : write_end;
    ::SetHandleInformation(parent_end.value, HANDLE_FLAG_INHERIT, 0);
    return true;
}

bool open_null(Handle& handle, bool for_writing) {
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    handle.value = ::CreateFileW(L"NUL", for_writing ? GENERIC_WRITE : GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_EXISTING, 0, nullptr);
    return handle.value != INVALID_HANDLE_VALUE;
}

HANDLE inheritable_copy(HANDLE original, Handle& copy) {
    // An absent standard handle is passed on as it is, and a failed duplicate falls back to the
    // original.
    if (!original || original == INVALID_HANDLE_VALUE) return original;
    HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, original, process, &copy.value, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return original;
    return copy.value;
}

bool input_is_console() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void read_all(HANDLE pipe, std::string& sink) {
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
}

void show_lines_with(HANDLE pipe, const std::string& word) {
    detail::LineFilter filter(word);
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        filter.feed(std::string_view(buffer, got));
    filter.finish();
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildResult result;
    if (argv.empty()) return result;
    // Flushed first so that output the parent already produced comes before the child's.
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);

    std::wstring command_line;
    for (const std::string& arg : argv) {
        if (!command_line.empty()) command_line += L' ';
        command_line += detail::widen(quote_windows_argument(arg));
    }

    Handle in_parent, in_child, out_parent, out_child, err_parent, err_child;
    Handle stdin_copy, stdout_copy, stderr_copy;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;

    if (options.input) {
        if (!make_pipe(in_parent, in_child, true)) return result;
        startup.hStdInput = in_child.value;
    } else if (input_is_console()) {
        startup.hStdInput = inheritable_copy(::GetStdHandle(STD_INPUT_HANDLE), stdin_copy);
    } else {
        if (!open_null(in_child, false)) return result;
        startup.hStdInput = in_child.value;
    }

    bool out_piped = options.out == Output::capture || options.out == Output::filter_lines;
    if (out_piped) {
        if (!make_pipe(out_parent, out_child, false)) return result;
        startup.hStdOutput = out_child.value;
    } else if (options.out == Output::discard) {
        if (!open_null(out_child, true)) return result;
        startup.hStdOutput = out_child.value;
    } else {
        startup.hStdOutput = inheritable_copy(::GetStdHandle(STD_OUTPUT_HANDLE), stdout_copy);
    }

    bool err_piped = options.err == Output::capture;
    if (options.err == Output::join_output) {
        // join_output gives the child one handle for both streams, so its errors go to the same
        // place as its output.
        startup.hStdError = startup.hStdOutput;
    } else if (err_piped) {
        if (!make_pipe(err_parent, err_child, false)) return result;
        startup.hStdError = err_child.value;
    } else if (options.err == Output::discard) {
        if (!open_null(err_child, true)) return result;
        startup.hStdError = err_child.value;
    } else {
        startup.hStdError = inheritable_copy(::GetStdHandle(STD_ERROR_HANDLE), stderr_copy);
    }

    PROCESS_INFORMATION process{};
    std::wstring program = detail::widen(argv[0]);
    // The application name is given only for a path, so that a bare name is still searched for.
    bool is_path = argv[0].find_first_of("\\/:") != std::string::npos;
    // The command line is passed as a writable buffer because CreateProcessW may change it.
    // Inheritance is switched on, which is how the standard handles reach the child.
    if (!::CreateProcessW(is_path ? program.c_str() : nullptr, command_line.data(), nullptr, nullptr, TRUE, 0,
                          nullptr, nullptr, &startup, &process)) {
        return result;
    }
    result.started = true;
    // The parent's copies of the child's ends must close now: while they stay open, the output and
    // error pipes never report their end and read_all would wait forever.
    in_child.reset();
    out_child.reset();
    err_child.reset();
    stdin_copy.reset();
    stdout_copy.reset();
    stderr_copy.reset();

    std::thread writer;
    if (options.input) {
        // Input is written on its own thread, so a child that blocks writing a full output pipe
        // cannot stall the parent while the parent is still writing its input.
        writer = std::thread([&] {
            const std::string& bytes = *options.input;
            std::size_t done = 0;
            DWORD wrote = 0;
            while (done < bytes.size() &&
                   ::WriteFile(in_parent.value, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                               &wrote, nullptr)) {
                done += wrote;
            }
            // Closing the write end tells the child that its input has ended; a failed write, as
            // when the child closed its input, also ends the loop.
            in_parent.reset();
        });
    }
    std::string error_text;
    std::thread error_reader;
    // Errors are drained in parallel with the output, so neither pipe fills up and stalls the
    // child.
    if (err_piped) error_reader = std::thread([&] { read_all(err_parent.value, error_text); });
    if (options.out == Output::capture) {
        read_all(out_parent.value, result.output);
    } else if (options.out == Output::filter_lines) {
        show_lines_with(out_parent.value, options.filter_word);
    }
    if (error_reader.joinable()) error_reader.join();
    if (writer.joinable()) writer.join();
    result.output += error_text;

    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    ::GetExitCodeProcess(process.hProcess, &exit_code);
    result.exit_code = static_cast<int>(exit_code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return result;
}

}  // namespace platform
