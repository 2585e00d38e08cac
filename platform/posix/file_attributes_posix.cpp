#include "platform/platform.h"
#include "platform/testing.h"

namespace platform {

// A leading "." hides a file here, and neither another program's open file nor a file's
// attributes keep a rename over it from taking place.

bool set_hidden(const std::filesystem::path&, bool, std::string&) {
    return true;
}

Obstacle replacement_obstacle(const std::filesystem::path&) {
    return Obstacle::none;
}

}  // namespace platform

namespace platform::testing {

bool carries_hidden_attribute(const std::filesystem::path&) {
    return false;
}

}  // namespace platform::testing
