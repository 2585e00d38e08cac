// Test seams of the platform layer.
#pragma once

#include <filesystem>
#include <string>

namespace platform::testing {

// From now on keys and lines come from these bytes (then the end of input) instead of
// standard input, with the same translation.
void use_scripted_input(std::string bytes);

// From now on no key ever arrives: every wait for a key runs into its timeout.
void use_no_input();

// True when the file or folder at path carries the system's hidden attribute, as the file itself
// tells it (on Windows; never elsewhere, where nothing but a leading "." hides a file).
bool carries_hidden_attribute(const std::filesystem::path& path);

}  // namespace platform::testing
