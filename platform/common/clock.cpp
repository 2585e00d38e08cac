/*
 * Reads the steady clock as nanoseconds, for measuring intervals, not dates.
 */
#include <chrono>

#include "platform/platform.h"

namespace platform {

std::int64_t monotonic_ns() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

}  // namespace platform
