#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/win32/text_conversion.h"

namespace platform {
namespace {

// The file name of the program that the process runs, from the system's list of processes,
// which names every process, also one that may not be opened (a service, a process of another
// user); none when the list cannot be had or no longer holds the process.
std::optional<std::string> program_file_name(DWORD id) {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> name;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == id) {
            name = detail::narrow(entry.szExeFile);
            break;
        }
    }
    ::CloseHandle(snapshot);
    return name;
}

// Letter case aside, as Windows compares file names: the programs' names are plain ASCII, so no
// other letters need folding.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

}  // namespace

std::uint64_t current_process_id() {
    return ::GetCurrentProcessId();
}

bool process_runs_program(std::uint64_t id, std::span<const std::string_view> programs) {
    if (id == 0 || id > 0xFFFFFFFFu) return false;
    const auto number = static_cast<DWORD>(id);
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, number);
    if (process == nullptr) {
        // No such process, unless the system only refuses to open it.
        if (::GetLastError() != ERROR_ACCESS_DENIED) return false;
    } else {
        // A process that has ended stays open to its handles; only one not yet signalled runs.
        const bool ended = ::WaitForSingleObject(process, 0) != WAIT_TIMEOUT;
        ::CloseHandle(process);
        if (ended) return false;
    }
    const std::optional<std::string> name = program_file_name(number);
    if (!name) return true;
    std::string stem = ascii_lower(*name);
    if (stem.ends_with(exe_suffix)) stem.resize(stem.size() - exe_suffix.size());
    return std::any_of(programs.begin(), programs.end(),
                       [&](std::string_view program) { return ascii_lower(program) == stem; });
}

}  // namespace platform
