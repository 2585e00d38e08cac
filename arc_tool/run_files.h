// The files a run reads (the archive, the input of single-file mode, the file-order text that
// packing reads) and the file-order text an extraction writes. No other file the run writes may
// take the place of one of them: neither by the same name nor through another name or link of
// the same file.
#pragma once

#include <string>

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
// The run's file that a file written at target would replace, if any. exists: something stands
// at target (else only the names are compared).
RunFileMatch FindRunFile(const std::string& target, bool exists);

// The line "Error: <target> would be written over <file>, <what it is>. Skipping it.".
void LogRunFileRefused(const std::string& target, const RunFileMatch& match);
// For a file the run writes: false, with that line, when target is one of the run's own files.
bool CheckNotRunFile(const std::string& target, bool exists);
