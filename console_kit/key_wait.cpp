#include "console_kit/key_wait.h"

#include <string>

#include "console_kit/console_text.h"
#include "platform/platform.h"

namespace console_kit {

void wait_for_key(int seconds) {
    constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
    constexpr std::int64_t poll_step = 50'000'000;  // sleep between clock checks; a key ends it at once

    write_line("Press any key to continue... (Timeout in " + std::to_string(seconds) + " seconds)");
    const std::int64_t start = platform::monotonic_ns();
    for (;;) {
        if (platform::key_waiting()) {
            platform::read_key();
            return;
        }
        const std::int64_t elapsed = platform::monotonic_ns() - start;
        if (elapsed / nanoseconds_per_second >= seconds) {
            write_line("\nTimeout reached after " + std::to_string(seconds) + " seconds.");
            return;
        }
        // Wait for a key until the next whole second is due, a step at a time.
        const std::int64_t due = (elapsed / nanoseconds_per_second + 1) * nanoseconds_per_second - elapsed;
        platform::key_waiting_within(due < poll_step ? due : poll_step);
    }
}

}  // namespace console_kit
