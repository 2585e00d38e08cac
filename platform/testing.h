// Test seams of the platform layer.
#pragma once

#include <string>

namespace platform::testing {

// From now on keys and lines come from these bytes (then the end of input) instead of
// standard input, with the same translation.
void use_scripted_input(std::string bytes);

}  // namespace platform::testing

namespace platform::testing {

// From now on no key ever arrives: every wait for a key runs into its timeout.
void use_no_input();

}  // namespace platform::testing
