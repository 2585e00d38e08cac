// Listing the files of a folder as menu rows, and copying files.
#pragma once

#include <string>
#include <vector>

#include "console_kit/menu.h"
#include "mod_manager/frame/copy_group.h"

namespace mod_manager {

using console_kit::menu_item;

// Files at all depths whose whole name matches the pattern (ECMAScript, any letter case), in
// the order the folder walk returns them; ".info" markers never. A missing folder is created.
// Rows: value = the folder joined with the file's path below it, label = the file name.
std::vector<menu_item> find_files(const std::string& folder, const std::string& pattern);
// The same over the folder's own entries only.
std::vector<menu_item> find_files_flat(const std::string& folder, const std::string& pattern);

// Copies one file, replacing the target when overwrite is set; a failure ends the program. The
// hidden new files that stopped copies to the target left beside it (leftover_files.h) are
// removed first, here and in copy_file_list and copy_files_going_on. A failure names its cause,
// and on Windows what the system tells only as "Access denied": a target that another program
// (the game) holds open, or a read-only one.
void copy_one_file(const std::string& source, const std::string& target, bool overwrite);

// Copies each listed file to target root + its path relative to source root, creating folders.
// The copies wait for the disk in groups (copy_group.h); a failure ends the program after the
// complete copies are put in place.
void copy_file_list(const std::vector<menu_item>& rows, const std::string& target_root,
                    const std::string& source_root, bool overwrite);

// One file to copy over its target.
struct FileCopy {
    std::string source, target;
};

// Copies each file over its target, creating the target's folders, and goes on past a copy that
// fails; the copies wait for the disk in groups. Each copy that failed, with its cause, in order.
std::vector<CopyGroup::Failure> copy_files_going_on(const std::vector<FileCopy>& copies);

// A to Z become a to z; every other byte stays.
std::string to_lower(std::string text);

}  // namespace mod_manager
