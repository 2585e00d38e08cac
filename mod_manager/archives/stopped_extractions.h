// What an extraction stopped while it unpacked a "bin" file leaves, and how the next extraction of
// the folder finishes that step. The extraction moves each bin file to <stem>.BIN, has the
// AFS/IBIS tool unpack it into a member folder of the bin file's own name, and removes <stem>.BIN
// once that folder gives back every member. A run stopped in between leaves <stem>.BIN beside the
// member folder, whole or not; the bin file's own name is gone by then. Only one is ever left, as
// the bin files are unpacked one at a time, and it stands in the way of the next one's move.
#pragma once

#include <string>
#include <vector>

#include "afs_tool/alias_file.h"

namespace mod_manager {

struct FinishedUnpacking {
    std::string done;                   // the line that says what became of <stem>.BIN; empty
                                        // when no file stood there
    std::vector<std::string> problems;  // what the file system refused: <stem>.BIN stays
};

// Finishes the step for the file <stem>.BIN of the work folder's bin folder, once the ARC tool
// has extracted the archive into the work folder again:
// - when a member folder of the bin folder gives back every member of it byte for byte, the
//   file is removed: the step was done but for that;
// - otherwise, when a bin entry of the archive holds it byte for byte, the file is removed, and
//   the member folder at that entry's name (which the ARC tool does not write over) stays as it
//   is, edits and all: the file was only the extraction's working copy of that entry;
// - otherwise it holds what nothing else holds (the archive changed since, or the file was no
//   entry of it), and it is moved into kept_folder under a free name.
// A folder of that name is not the extraction's, and stays.
FinishedUnpacking finish_stopped_unpacking(const std::string& work_folder, const std::string& stem,
                                           const std::string& archive, const std::string& kept_folder,
                                           const afs::AliasCatalogue& aliases);

}  // namespace mod_manager
