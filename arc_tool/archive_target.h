// The archive that packing makes, checked against what the run reads before anything is written.
#pragma once

#include <string>

#include "arc_tool/file_list.h"

// False, with one line, when the archive made at archive_path would be written over a file the
// run reads. The archive is written beside its name and renamed over it, so its name is compared
// by place with the run's own files (run_files.h). Where the name is a symbolic link, the file it
// leads to is written instead and the link stays: that file is compared by identity with the run's
// own files, the listed files and every file beside them (their side files among them).
bool CheckArchiveTarget(const std::string& archive_path, const FileList& list);
