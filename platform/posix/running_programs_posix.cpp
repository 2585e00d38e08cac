#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace platform {
namespace {

// The state letter that Linux gives the process after its name in /proc/<pid>/stat; none where
// the system does not tell (no such file, or not Linux).
std::optional<char> process_state([[maybe_unused]] pid_t pid) {
#ifdef __linux__
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    const std::string_view stat(text, static_cast<std::size_t>(got));
    // The name is in parentheses and may hold any character, ")" included: the last one ends it.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string_view::npos || name_end + 2 >= stat.size()) return std::nullopt;
    return stat[name_end + 2];
#else
    return std::nullopt;
#endif
}

enum class ProgramName { read, none, unknown };

// The file name of the program that the process runs, from the link /proc/<pid>/exe: none for a
// process that runs no program file (a thread of the kernel's own, or one that has just ended),
// unknown where the system will not tell (a process of another user).
ProgramName program_file_name([[maybe_unused]] pid_t pid, std::string& name) {
#ifdef __linux__
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/exe", static_cast<int>(pid));
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path, target, sizeof target);
    if (length < 0) return errno == ENOENT ? ProgramName::none : ProgramName::unknown;
    if (static_cast<std::size_t>(length) >= sizeof target) return ProgramName::unknown;  // cut short
    std::string_view file(target, static_cast<std::size_t>(length));
    // A program whose file was replaced or removed since it started runs on under that name.
    constexpr std::string_view gone = " (deleted)";
    if (file.ends_with(gone)) file.remove_suffix(gone.size());
    name = file.substr(file.rfind('/') + 1);
    return ProgramName::read;
#else
    return ProgramName::unknown;
#endif
}

}  // namespace

std::uint64_t current_process_id() {
    return static_cast<std::uint64_t>(::getpid());
}

bool process_runs_program(std::uint64_t id, std::span<const std::string_view> programs) {
    const auto pid = static_cast<pid_t>(id);
    if (id == 0 || static_cast<std::uint64_t>(pid) != id || pid < 0) return false;
    // Signal 0 only asks: the process is there when the call succeeds, or when it is refused for
    // want of permission.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    // One that has ended and only waits for its parent to collect its exit status (a parent that
    // never does, such as a first process that reaps nothing, keeps it so) answers signal 0 all
    // the same.
    const std::optional<char> state = process_state(pid);
    if (state == 'Z' || state == 'X') return false;
    // Without the process's own files the system tells nothing of its program.
    if (!state) return true;
    std::string name;
    const ProgramName found = program_file_name(pid, name);
    if (found != ProgramName::read) return found == ProgramName::unknown;
    return std::find(programs.begin(), programs.end(), name) != programs.end();
}

}  // namespace platform
