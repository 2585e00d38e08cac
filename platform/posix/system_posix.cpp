/*
 * Provides the POSIX answers to platform queries: there is no registry, the program's own path
 * comes from the link /proc/self/exe, and the arguments are the command line without the program
 * name.
 */
#include <unistd.h>

#include <climits>

#include "platform/platform.h"

namespace platform {

RegistryStatus read_registry_string(const std::string&, const std::string&, std::string& result) {
    result.clear();
    return RegistryStatus::open_failed;  // no registry here
}

std::filesystem::path executable_path() {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(length)));
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace platform
