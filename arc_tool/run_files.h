// The files a run reads (the archive, the input of single-file mode, the file-order text that
// packing reads, the archive key) and the file-order text an extraction writes. No other file the
// run writes may take the place of one of them. Every file is written beside its name and renamed
// over it, so a name is compared by where that rename lands: the same name in the same folder,
// however the path reaches the folder. A link at the name is replaced, not written through, and
// another name (a hard link) of one of these files keeps its bytes, so neither is refused.
#pragma once

#include <string>

#include "platform/platform.h"

enum class RunFileRole { kArchive, kFileOrder, kInput };

// Registers path as one of the run's own files.
void AddRunFile(const std::string& path, RunFileRole role);
// Forgets them all: each road (extraction, creation, single-file mode) starts with none.
void ClearRunFiles();

struct RunFileMatch {
    const std::string* path = nullptr;  // the run's file that target would replace
    RunFileRole role = RunFileRole::kInput;
    explicit operator bool() const { return path != nullptr; }
};
// The run's file that a file renamed over target would replace, if any.
RunFileMatch FindRunFile(const std::string& target);

// The line "Error: <target> would be written over <file>, <what it is>. Skipping it.".
void LogRunFileRefused(const std::string& target, const RunFileMatch& match);
// For a file the run writes: false, with that line, when target is one of the run's own files.
bool CheckNotRunFile(const std::string& target);

// For a file written through a link (the archive that packing makes): the run's file that the
// file the link leads to is, by identity.
RunFileMatch FindRunFileAt(const platform::FileIdentity& landing);

// The line "Error: <link> is a link to <file>, <what it is>. Nothing is written.".
void LogLinkToRunFile(const std::string& link, const std::string& file, const char* what);
// What a run file is, as the lines above say it ("the archive being read").
const char* DescribeRunFile(RunFileRole role);
