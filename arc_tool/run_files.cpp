#include "arc_tool/run_files.h"

#include <optional>
#include <vector>

#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "arc_tool/write_run.h"
#include "platform/platform.h"

namespace {

struct RunFile {
    std::string path;
    std::string key;
    RunFileRole role;
    std::optional<platform::FileIdentity> identity;  // where it stood when it was added
};

std::vector<RunFile>& RunFiles() {
    static std::vector<RunFile> files;
    return files;
}

const char* Describe(RunFileRole role) {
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

}  // namespace

void AddRunFile(const std::string& path, RunFileRole role) {
    RunFiles().push_back({path, FileKeyOf(path), role, platform::file_identity(FsPath(path))});
}

void ClearRunFiles() {
    RunFiles().clear();
}

RunFileMatch FindRunFile(const std::string& target, bool exists) {
    if (RunFiles().empty()) return {};
    const std::string key = FileKeyOf(target);
    std::optional<platform::FileIdentity> identity;
    bool identity_known = !exists;
    for (const RunFile& file : RunFiles()) {
        if (file.key == key) return {&file.path, file.role};
        if (!file.identity) continue;
        if (!identity_known) {
            identity = platform::file_identity(FsPath(target));
            identity_known = true;
        }
        if (identity && *identity == *file.identity) return {&file.path, file.role};
    }
    return {};
}

void LogRunFileRefused(const std::string& target, const RunFileMatch& match) {
    LogMessage("Error: %s would be written over %s, %s. Skipping it.\n", target.c_str(), match.path->c_str(),
               Describe(match.role));
}

bool CheckNotRunFile(const std::string& target, bool exists) {
    const RunFileMatch match = FindRunFile(target, exists);
    if (match) LogRunFileRefused(target, match);
    return !match;
}
