#include "platform/platform.h"

namespace platform {

bool replace_file(const std::filesystem::path& target, const void* bytes, std::size_t size,
                  std::string& error) {
    FileReplacement file(target);
    const bool done = file.open() && file.write(bytes, size) && file.commit();
    error = file.error();
    return done;
}

}  // namespace platform
