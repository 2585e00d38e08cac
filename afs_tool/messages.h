// The message list every operation of the tool hands back, and the fixed texts of the end screen.
#pragma once

#include <string>
#include <vector>

namespace afs {

// Lines for the error box; empty means success.
using message_list = std::vector<std::string>;

// The twelve lines shown when the arguments name nothing usable.
message_list usage_lines();

// The banner of the end screen.
message_list banner_lines();

}  // namespace afs
