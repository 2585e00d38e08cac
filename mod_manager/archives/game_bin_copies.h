// The game's own copies of the "bin" files that the member folders of a work folder came from:
// the bin entries of the archive of the work folder's name, in the game's archive folder and in
// the backup. The AFS/IBIS tool packs any member folder whose member numbers run from 0 without
// a gap, so a member folder that lost its last members (an extraction stopped while the tool
// unpacked it) would be packed into a bin file short of them. Such a folder is told by the
// members that every copy of its bin file holds.
#pragma once

#include <string>
#include <vector>

#include "afs_tool/alias_file.h"

namespace mod_manager {

// Lines naming each member folder of the bin folder that lacks one of the members that every
// whole copy of its bin file in the archives holds (the fewest any copy holds, counted from 0),
// with the missing members as the extraction names them; none when no folder lacks one. A
// member folder's bin entry is "bin\" + the folder's name up to its last "." with the type hash
// after it, as the extraction names the folder. Archives that cannot be read, that hold no such
// entry or no whole bin file in it are passed over; with none left, nothing is checked.
std::vector<std::string> members_lacking(const std::string& bin_folder,
                                         const std::vector<std::string>& archives,
                                         const afs::AliasCatalogue& aliases);

}  // namespace mod_manager
