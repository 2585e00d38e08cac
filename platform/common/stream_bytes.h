// Text written to standard output or the error stream as bytes, exactly as they are: what every
// system does with a file or a pipe, and what a terminal other than a Windows console is given.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace platform::detail {

// Standard output keeps the bytes in its buffer until flush_output; a line of the error stream
// goes out at once, after what standard output holds, so that the two arrive in order.
void write_bytes(std::string_view text, Stream stream);

}  // namespace platform::detail
