#include "platform/platform.h"

namespace platform {

// File names are bytes here; UTF-8 text passes unchanged, and so do other bytes.
std::filesystem::path to_path(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

std::string from_path(const std::filesystem::path& path) {
    return path.native();
}

// Letter case counts here, so only the spelling of separators and components is evened out.
std::string file_name_key(const std::filesystem::path& path) {
    return path.lexically_normal().native();
}

std::string settings_text_to_utf8(std::string_view text) {
    return std::string(text);
}

}  // namespace platform
