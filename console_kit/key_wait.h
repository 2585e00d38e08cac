// Waiting for one key with a timeout.
#pragma once

namespace console_kit {

// Prints the prompt and waits until a key is pressed (it is read and discarded) or the given
// whole seconds have passed (then prints the timeout line).
void wait_for_key(int seconds);

}  // namespace console_kit
