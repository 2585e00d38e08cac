// The hidden new files that a run stopped part-way leaves beside the files it was replacing. A
// file is replaced by writing a new file beside it and renaming that over it once whole; the new
// file is named "." + the target's name + "." + a process number + "." + a counter + ".new"
// (platform::hidden_new_name), whoever wrote it: this manager or a tool it started. A stopped
// run leaves it, as large as it had grown. Only regular files named in exactly that form, with
// digits for the process and the counter, are taken for one (a name that was cut short to fit
// the system's limit on a name is not recognised, and stays), and only those of a process that no
// longer runs one of this project's programs: another manager, or a tool it started, may be
// writing one now.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mod_manager {

// True when the process is another one that runs one of this project's programs now (another
// manager, or a tool that one started), so that what its hidden names hold may be in use; the
// number of a stopped run may since have been given to any other program. This manager runs one
// feature at a time, so names of its own process are those of a feature that has ended (or of an
// earlier process of the same number).
bool held_by_another_run(std::uint64_t process);

// Removes the hidden new files left beside each target (each folder is listed once). Lines for
// the user naming those that could not be removed; none when all went.
std::vector<std::string> remove_leftover_new_files(const std::vector<std::string>& targets);

}  // namespace mod_manager
