// Whether a run has the working folder's "log.txt" among its own files: the name it was given, a
// file-order text it reads or writes, a file of a folder it packs, an entry it extracts or a side
// file that a converter reads or writes. The log would truncate such a file before the run reads
// it, or the run would write over the log, so such a run keeps no log and the user's file wins.
#pragma once

#include <string>
#include <vector>

#include "arc_tool/command_line.h"

// Reads the tool settings that the arguments set, and for a single name the first bytes of the
// file it names. Decided before the log is opened; files that only an archive's entry table
// names (entries and side files extracted beside the archive with "-noextractdir") are left to
// GiveWayToOwnFiles.
bool RunUsesLogFile(const CommandLineNames& names);

// Opens the log (OpenLogFile) unless the run uses its file, which the console is told.
void OpenLogFileUnlessOwnFile(const CommandLineNames& names);

// Called before the run writes files that the command line did not foretell (an extracted entry,
// the side files of a resource): when one of them is the working folder's log.txt, the log is
// closed and the run's file takes that name. The console is told.
void GiveWayToOwnFiles(const std::vector<std::string>& paths);
