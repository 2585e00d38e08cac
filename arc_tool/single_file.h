// Single-file mode: one name given without a mode option (a file or folder dropped on the
// program).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "arc_tool/file_io.h"

// What decides a single file's road: the lower-case text after the file name's last "." (at most
// 4 characters, empty without one), and the name up to that "." (the whole name without one, so
// that the side files of a file recognised by its magic go beside it).
struct SingleFileName {
    std::string type;
    std::string base;
};
SingleFileName SplitSingleFileName(const std::string& name);

// What stands at a name given alone, as far as it decides the road; nothing is said here.
struct SingleFileInput {
    enum class Kind {
        kFolderOrMissing,  // handed to creation, which packs a folder and names a missing one
        kFile,             // a regular file, read by single-file mode
        kUnusable,         // there, but no regular file, or a file that cannot be read
    };
    Kind kind = Kind::kFolderOrMissing;
    // A file's first bytes, zero where it is shorter; for a text that starts with a byte-order mark
    // (UTF-8, UTF-16), the first bytes of its text in UTF-8 (a GMD text as Notepad saves it).
    std::array<std::uint8_t, 4> magic{};
    InputFile::Failure failure = InputFile::Failure::none;  // why it is unusable
    std::string error;                                      // and the cause in the system's words
};
SingleFileInput LookAtSingleFile(const std::string& name);

// True when the name was handled here; false when it was handed to extraction (mode 0, an .arc
// file) or creation (mode 1, a folder or a missing name). A name that is there but is no regular
// file, or cannot be read, is reported and handled: nothing more is done with it.
bool HandleSingleFile();
