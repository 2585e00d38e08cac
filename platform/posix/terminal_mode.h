// Key mode of a POSIX terminal: no echo, no line buffering. Entered only while the program
// waits for keys; left before children run and lines are read, at exit and on SIGINT/SIGTERM.
#pragma once

namespace platform::detail {

void enter_key_mode();
void leave_key_mode();

}  // namespace platform::detail
