// Reading an archive: "-x" writes every entry as a file into the extraction folder, "-l" writes
// the verbose listing of the entry table.
#pragma once

#include <string>

#include "arc_tool/arc_format.h"

// The extraction and listing road (reads the tool settings).
void ProcessArchive();

// The extension text of an entry: its type hash as 8 hex digits, or the loaded game table's
// extension for them when extension correction is on.
std::string EntryExtText(const ArcEntry& entry);

// The extraction folder of the tool's archive name.
std::string GetExtractFolder();
