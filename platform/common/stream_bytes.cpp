/*
 * Writes text bytes unchanged; error text first flushes standard output, so both streams appear in
 * the order written.
 */
#include "platform/common/stream_bytes.h"

#include <cstdio>

namespace platform {

void detail::write_bytes(std::string_view text, Stream stream) {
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
