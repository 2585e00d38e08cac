#include "arc_tool/log_file_use.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "arc_tool/converter_dispatch.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "arc_tool/single_file.h"
#include "arc_tool/tool_settings.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogName = "log.txt";
constexpr const char* kNoLogNote = "log.txt is one of the files of this run, so no log is written.\n";

fs::path AbsolutePath(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// True when text names the log: the same spelling of one path, or another name of the same file.
bool IsLogFile(const std::string& text) {
    const fs::path log = AbsolutePath(kLogName);
    const fs::path path = AbsolutePath(FsPath(text));
    if (platform::file_name_key(path) == platform::file_name_key(log)) return true;
    std::error_code error;
    return fs::equivalent(path, log, error);
}

// True when the log lies inside folder, at any depth: a folder that is packed is read whole.
bool LogIsInside(const std::string& folder) {
    const std::string log = platform::file_name_key(AbsolutePath(kLogName));
    std::string key = platform::file_name_key(AbsolutePath(FsPath(folder)));
    if (!key.empty() && key.back() != platform::path_separator) key += platform::path_separator;
    return log.starts_with(key);
}

bool AnyIsLogFile(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (IsLogFile(path)) return true;
    }
    return false;
}

// The archive that extraction or listing reads and the file-order text that extraction writes.
std::vector<std::string> ArchiveFiles(const std::string& archive) {
    const ToolSettings& tool = Tool();
    std::vector<std::string> files{archive};
    if (tool.useFileOrderText && tool.mode != kModeList) files.push_back(archive + ".txt");
    return files;
}

// Creation packs the folder and reads its file-order text.
bool CreationUsesLog(std::string folder, const CommandLineNames& names) {
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    if (LogIsInside(folder)) return true;
    if (!Tool().useFileOrderText) return false;
    return IsLogFile(names.count > 1 ? names.second : folder + ".arc.txt");
}

// The road single-file mode takes for the name, as HandleSingleFile chooses it.
bool SingleNameUsesLog(const CommandLineNames& names) {
    const std::string& name = names.first;
    const SingleFileInput input = LookAtSingleFile(name);
    switch (input.kind) {
        case SingleFileInput::Kind::kFolderOrMissing:
            return CreationUsesLog(name, names);
        case SingleFileInput::Kind::kUnusable:
            return IsLogFile(name);  // only told about
        case SingleFileInput::Kind::kFile:
            break;
    }
    const SingleFileName split = SplitSingleFileName(name);
    if (split.type == "arc") return AnyIsLogFile(ArchiveFiles(name));  // handed to extraction
    std::vector<std::string> files = SingleFileConverterFiles(split.type, split.base, input.magic);
    files.push_back(name);
    return AnyIsLogFile(files);
}

// A cheap first test for files that the run writes one by one: only a file of the log's name
// can be the log.
bool HasLogName(const std::string& text) {
    return platform::file_name_key(FsPath(text).filename()) == platform::file_name_key(kLogName);
}

}  // namespace

bool RunUsesLogFile(const CommandLineNames& names) {
    if (names.count == 0) return false;
    switch (Tool().mode) {
        case kModeSingleFile:
            return SingleNameUsesLog(names);
        case kModeExtract:
        case kModeList:
            return AnyIsLogFile(ArchiveFiles(names.first));
        case kModeCreate:
            return CreationUsesLog(names.first, names);
        default:
            return false;
    }
}

void OpenLogFileUnlessOwnFile(const CommandLineNames& names) {
    if (!Tool().silent && RunUsesLogFile(names)) {
        LogMessage("%s", kNoLogNote);
        return;
    }
    OpenLogFile();
}

void GiveWayToOwnFiles(const std::vector<std::string>& paths) {
    if (!Tool().logOpen) return;
    for (const std::string& path : paths) {
        if (HasLogName(path) && IsLogFile(path)) {
            CloseLogFile();
            LogMessage("%s", kNoLogNote);
            return;
        }
    }
}
