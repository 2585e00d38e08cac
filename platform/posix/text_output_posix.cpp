#include <cstdio>

#include "platform/platform.h"

namespace platform {

// A terminal here takes the bytes as they are: it speaks UTF-8, and the frames are UTF-8 too.
void write_text(std::string_view text, Stream stream) {
    if (stream == Stream::output) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void flush_output() {
    std::fflush(stdout);
}

}  // namespace platform
