// Single-file mode: one name given without a mode option (a file or folder dropped on the
// program).
#pragma once

// True when the name was handled here; false when it was handed to extraction (mode 0, an .arc
// file) or creation (mode 1, a name that cannot be opened as a file, such as a folder).
bool HandleSingleFile();
