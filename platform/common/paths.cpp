#include "platform/platform.h"

namespace platform {

std::filesystem::path to_path(std::string_view utf8) {
    // char8_t keeps the conversion UTF-8 on Windows, where a plain char string would be read
    // in the ANSI code page.
    std::u8string text(utf8.begin(), utf8.end());
    return std::filesystem::path(text);
}

std::string from_path(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace platform
