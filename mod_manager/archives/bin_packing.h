// Packing the member folders of an extraction folder's "bin" folder back into "bin" files, so
// that no failed rebuild, refused removal, refused rename or interrupted run leaves a member
// file nowhere, and a rebuild that fails leaves every member folder as it was.
//
// For a member folder s the steps are: the AFS/IBIS tool builds "temp.bin"; once it holds every
// member file, s is set aside as a whole under a hidden name of this run's,
// ".s.<process>.<n>.old" (platform::hidden_old_name), and "temp.bin" takes the name s. The
// folder waits there while the archive is built. When the archive fails, each bin file so made
// is removed and its folder goes back to the name s. When the archive is built, each set-aside
// folder is renamed to s + ".removing", which marks it as done with, and emptied: the member
// files that the bin file holds are removed, and whatever else it holds (a copy, notes, a
// sub-folder) is moved to the kept folder, below a folder of the name s. At every moment each
// member file is in s, in a folder set aside, or in a complete bin file, and each other file in
// s, in a folder set aside or in the kept folder.
#pragma once

#include <string>
#include <vector>

namespace mod_manager {

struct PackedFolder {
    std::string member_folder;  // now the bin file packed from it
    std::string aside;          // where the folder waits until the archive is built
};

struct BinPacking {
    std::vector<PackedFolder> packed;      // member folders that are bin files while the archive is built
    std::vector<std::string> not_packed;   // member folders that stay folders
    std::vector<std::string> kept;         // what member folders held beside their members, moved
    std::vector<std::string> problems;     // lines for the user: what the file system refused
    std::vector<std::string> still_aside;  // folders that a stopped rebuild set aside and that
                                           // could not go back: nothing may be packed over them
};

// Puts in order what an interrupted or refused earlier run left in the bin folder. A member
// folder that a rebuild set aside goes back to its name, in place of the bin file packed from it,
// unless another manager that still runs set it aside (held_by_another_run): a bin file that holds
// anything the folder does not is kept under a name of its own. A folder marked as done with
// (".removing") is emptied as above when its bin file stands at its name, and goes back when
// none does. A "temp.bin" file is removed when it is no whole bin file or a member folder, read
// as the AFS/IBIS tool reads it, gives back all its members, and otherwise kept under a name of
// its own; anything else named "temp.bin" (a folder) is left as it is; the hidden new files that
// the tool writes "temp.bin" through (".temp.bin.<process>.<n>.new", leftover_files.h), which a
// run stopped while the tool wrote leaves, are removed. It runs while no tool that this manager
// started runs. Its problems are lines about what could not be done, its kept files what it
// moved to the kept folder.
BinPacking tidy_bin_folder(const std::string& bin_folder, const std::string& kept_folder);

// Packs each member folder in listing order, once tidy_bin_folder has put the bin folder in
// order, and sets each packed folder aside; adds to what the tidy-up gave. Hidden folders are
// never packed.
void pack_member_folders(const std::string& bin_folder, BinPacking& result);

// After the archive failed: each packed bin file is removed and its member folder goes back to
// its name. The lines say what could not be done (what stays aside, the next run puts back);
// false when anything stays aside.
bool put_back_member_folders(BinPacking& result);

// After the archive was built: each set-aside member folder is marked as done with and emptied
// (above). kept_folder is where what the member folders hold beside their members goes: a folder
// that no rebuild packs.
void finish_member_folders(BinPacking& result, const std::string& kept_folder);

}  // namespace mod_manager
