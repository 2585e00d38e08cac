/*
 * Keeps one process-wide list of the run's own files, each with its role and the identity of the
 * file at its path when it was added, and checks a target against that list. FindRunFile matches
 * by the place a path names, and FindRunFileAt matches by file identity. CheckNotRunFile pairs the
 * first lookup with the refusal line.
 */
#include "arc_tool/run_files.h"

#include <optional>
#include <vector>

#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "platform/platform.h"

namespace {

struct RunFile {
    std::string path;
    RunFileRole role;
    // An empty identity never equals a landing, so such a file can only be found by FindRunFile.
    std::optional<platform::FileIdentity> identity;  // the file that stood there when it was added
};

std::vector<RunFile>& RunFiles() {
    static std::vector<RunFile> files;
    return files;
}

}  // namespace

const char* DescribeRunFile(RunFileRole role) {
    switch (role) {
        case RunFileRole::kArchive:
            return "the archive being read";
        case RunFileRole::kFileOrder:
            return "the file-order text of this run";
        case RunFileRole::kInput:
            break;
    }
    return "a file this run reads";
}

void AddRunFile(const std::string& path, RunFileRole role) {
    RunFiles().push_back({path, role, platform::file_identity(FsPath(path))});
}

void ClearRunFiles() {
    RunFiles().clear();
}

RunFileMatch FindRunFile(const std::string& target) {
    if (RunFiles().empty()) return {};
    const std::filesystem::path place = FsPath(target);
    for (const RunFile& file : RunFiles()) {
        // The returned path points into the list, so it stays valid only until the next AddRunFile
        // or ClearRunFiles.
        if (platform::names_one_place(place, FsPath(file.path))) return {&file.path, file.role};
    }
    return {};
}

RunFileMatch FindRunFileAt(const platform::FileIdentity& landing) {
    for (const RunFile& file : RunFiles()) {
        if (file.identity == landing) return {&file.path, file.role};
    }
    return {};
}

void LogRunFileRefused(const std::string& target, const RunFileMatch& match) {
    LogMessage("Error: %s would be written over %s, %s. Skipping it.\n", target.c_str(), match.path->c_str(),
               DescribeRunFile(match.role));
}

void LogLinkToRunFile(const std::string& link, const std::string& file, const char* what) {
    LogMessage("Error: %s is a link to %s, %s. Nothing is written.\n", link.c_str(), file.c_str(), what);
}

bool CheckNotRunFile(const std::string& target) {
    const RunFileMatch match = FindRunFile(target);
    if (match) LogRunFileRefused(target, match);
    // True when target is none of the run's files.
    return !match;
}
