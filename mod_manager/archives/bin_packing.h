// Packing the member folders of an extraction folder's "bin" folder back into "bin" files, so
// that no refused removal, refused rename or interrupted run leaves a member file nowhere.
//
// For a member folder s the steps are: the AFS/IBIS tool builds "temp.bin"; once it holds every
// member file, s is moved aside as a whole to s + ".removing", "temp.bin" takes the name s, and
// the moved folder is emptied last: the member files that the bin file holds are removed, and
// whatever else it holds (a copy, notes, a sub-folder) is moved to the kept folder, below a
// folder of the name s. At every moment each member file is in s, in the moved folder, or in a
// complete bin file, and each other file in s, in the moved folder or in the kept folder.
#pragma once

#include <string>
#include <vector>

namespace mod_manager {

struct BinPacking {
    std::vector<std::string> not_packed;  // member folders that stay folders
    std::vector<std::string> kept;        // what member folders held beside their members, moved
    std::vector<std::string> problems;    // lines for the user: what the file system refused
};

// The name a member folder is moved to before its bin file takes its place.
std::string moved_aside_name(const std::string& member_folder_name);

// Puts in order what an interrupted or refused earlier run left in the bin folder: a moved
// member folder goes back when its bin file never took its place, and is emptied as above when
// it did; a "temp.bin" file is removed when it is no whole bin file or a member folder, read as
// the AFS/IBIS tool reads it, gives back all its members, and otherwise kept under a name of its
// own; anything else named "temp.bin" (a folder) is left as it is; the hidden new files that the
// tool writes "temp.bin" through (".temp.bin.<process>.<n>.new", leftover_files.h), which a run
// stopped while the tool wrote leaves, are removed. It runs while no tool that this manager
// started runs. Its problems are lines about what could not be done, its kept files what it
// moved to the kept folder.
BinPacking tidy_bin_folder(const std::string& bin_folder, const std::string& kept_folder);

// Packs each member folder in listing order, once tidy_bin_folder has put the bin folder in
// order; adds to what the tidy-up gave. kept_folder is where what the member folders hold beside
// their members goes: a folder that no rebuild packs.
void pack_member_folders(const std::string& bin_folder, const std::string& kept_folder, BinPacking& result);

}  // namespace mod_manager
