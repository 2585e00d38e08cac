/*
 * Formats integers as upper-case hexadecimal through snprintf and reads file sizes through
 * std::filesystem after the platform layer turns the UTF-8 path into a path.
 */
#include "console_kit/formatting.h"

#include <cstdio>
#include <filesystem>

#include "platform/platform.h"

namespace console_kit {

std::string to_hex_upper(int value, int width) {
    char text[32];
    // Negative widths are treated as 0, and the unsigned cast makes -1 print as FFFFFFFF.
    std::snprintf(text, sizeof text, "%0*X", width < 0 ? 0 : width, static_cast<unsigned int>(value));
    return text;
}

std::uint64_t get_file_size(const std::string& path) {
    return std::filesystem::file_size(platform::to_path(path));
}

}  // namespace console_kit
