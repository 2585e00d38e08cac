// The tool's run from its arguments to the message list that the end screen shows.
#pragma once

#include <string>
#include <vector>

#include "afs_tool/messages.h"

namespace afs {

struct RunOutcome {
    message_list errors;       // empty after success
    bool pause_at_end = true;  // cleared by any second argument
};

// arguments: the texts after the program name. A folder is built into an archive, a file is
// unpacked; anything else gets the usage lines.
RunOutcome run_tool(const std::vector<std::string>& arguments);

// The end screen: the error box when there are errors, then (after errors, or when
// pause_at_end is set) the banner and a wait of up to 15 seconds for a key. Returns the exit
// code, which is 1 after success and failure alike.
int finish(const message_list& errors, bool pause_at_end);

}  // namespace afs
