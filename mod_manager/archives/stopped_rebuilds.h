// What a rebuild sets aside while it builds, and what the next run of the folder makes of what a
// rebuild stopped part-way left. While the archive is built, the work folder's earlier archive
// waits beside it under a hidden name of the rebuild's own, ".NAME.arc.<process>.<n>.old"
// (platform::set_aside_old_file), and each member folder it packed waits in the bin folder
// (bin_packing.h); a rebuild that fails puts them back itself. One that was stopped leaves them,
// and the next rebuild or extraction of the folder puts them back: each member folder as it was,
// the bin file packed from it removed, and the earlier archive in place of whatever the stopped
// rebuild wrote. Names of another manager that still runs (held_by_another_run) are left alone,
// and so is a folder that another running manager works on (work_folder_claim.h).
#pragma once

#include <string>
#include <vector>

#include "mod_manager/archives/bin_packing.h"

namespace mod_manager {

// Where what the member folders of the work folder hold beside their members goes: a folder of
// the work folder's name beside "extract", which the rebuild never offers.
std::string kept_folder_of(const std::string& folder);

// The name earlier versions set the archive aside under, without a process number; what stands
// there is always a stopped rebuild's.
std::string earlier_versions_aside_name(const std::string& folder);

// Puts back what rebuilds of the work folder that stopped part-way left, and tidies its bin
// folder (tidy_bin_folder). still_aside names what could not go back, a member folder or the
// earlier archive: nothing may be written over the folder then.
BinPacking put_back_stopped_rebuilds(const std::string& folder);

// The lines that say what could not be done, ending on what stays aside.
std::vector<std::string> still_aside_lines(const BinPacking& back);

// Shows what was moved to the kept folder and what the file system refused, with their headings;
// true when it showed anything.
bool show_kept_and_problems(const std::vector<std::string>& kept, const std::vector<std::string>& problems,
                            const std::string& kept_folder);

// Keeps what is on the screen until a key is pressed: the menu that follows clears it.
void wait_for_a_key();

}  // namespace mod_manager
