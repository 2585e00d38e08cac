// Single-file mode: one name given without a mode option (a file or folder dropped on the
// program).
#pragma once

#include <string>

// What decides a single file's road: the lower-case text after the file name's last "." (at most
// 4 characters, empty without one), and the name up to that "." (the whole name without one, so
// that the side files of a file recognised by its magic go beside it).
struct SingleFileName {
    std::string type;
    std::string base;
};
SingleFileName SplitSingleFileName(const std::string& name);

// True when the name was handled here; false when it was handed to extraction (mode 0, an .arc
// file) or creation (mode 1, a name that cannot be opened as a file, such as a folder).
bool HandleSingleFile();
