#include <system_error>

#include "platform/platform.h"

namespace platform {

// File names are bytes here; UTF-8 text passes unchanged, and so do other bytes.
std::filesystem::path to_path(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

std::string from_path(const std::filesystem::path& path) {
    return path.native();
}

// Letter case counts here, so only the spelling of separators and components is evened out.
std::string file_name_key(const std::filesystem::path& path) {
    return path.lexically_normal().native();
}

std::filesystem::path link_destination(const std::filesystem::path& path) {
    // As many links as the system itself follows before it gives up (ELOOP).
    constexpr int kMostLinks = 40;
    std::filesystem::path current = path;
    for (int link = 0; link < kMostLinks; ++link) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) return current;
        // A relative link is read from the folder that holds it; ".." is left to the system, which
        // takes it from the folder as it is on the disk.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

std::string settings_text_to_utf8(std::string_view text) {
    return std::string(text);
}

bool settings_text_is_ansi(std::string_view) {
    return false;
}

std::string settings_text_to_ansi(std::string_view utf8) {
    return std::string(utf8);
}

}  // namespace platform
