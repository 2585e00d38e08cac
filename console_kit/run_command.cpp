/*
 * Echoes and runs a child command through the platform layer, each step only when its flag is
 * exactly 1.
 */
#include "console_kit/run_command.h"

#include "console_kit/console_text.h"
#include "platform/platform.h"

namespace console_kit {

int run_command(const CommandLine& command, int echo, int run) {
    if (echo == 1) write_line(command.text);
    if (run == 1) platform::run_child(command.argv);
    return 1;
}

}  // namespace console_kit
