/*
 * Both checks pass an error_code, so a path that cannot be examined gives false instead of an
 * exception; an empty path gives false without being examined.
 */
#include "mod_manager/frame/file_system.h"

#include <filesystem>

#include "platform/platform.h"

namespace mod_manager {

bool path_exists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(platform::to_path(path), error);
}

bool folder_exists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(platform::to_path(path), error);
}

}  // namespace mod_manager
