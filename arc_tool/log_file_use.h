// Whether a run has the working folder's "log.txt" among its own files: the name it was given, a
// file-order text it reads or writes, or a side file that a converter reads or writes beside a
// single file. The log would truncate such a file before the run reads it, or the run would
// write over the log, so such a run keeps no log and the user's file wins.
#pragma once

#include "arc_tool/command_line.h"

// Reads the tool settings that the arguments set, and for a single name the first bytes of the
// file it names. Decided before the log is opened; files that only an archive's entry table
// names (entries extracted beside the archive with "-noextractdir") are not foreseen.
bool RunUsesLogFile(const CommandLineNames& names);
