#include "arc_tool/archive_target.h"

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "arc_tool/file_paths.h"
#include "arc_tool/run_files.h"
#include "arc_tool/tool_settings.h"
#include "platform/platform.h"

namespace {

// A file of the packed folder that a write through a link would land on: its path as the run
// names it (folder "\" name), and what it is to the run.
struct FolderFileMatch {
    std::string path;
    const char* what;
};

// The listed file, or a file in a folder that holds one, that is the file at landing.
std::optional<FolderFileMatch> FolderFileAt(const platform::FileIdentity& landing, const FileList& list) {
    const std::string& folder = Tool().folderName;
    std::set<std::string> folders;  // as the run names them
    for (int slot_number : list.archiveOrder) {
        const FileListSlot& slot = list.slots[static_cast<std::size_t>(slot_number)];
        if (!slot.active || slot.isDirectory) continue;
        const std::string path = folder + "\\" + slot.path;
        if (platform::file_identity(FsPath(path)) == landing)
            return FolderFileMatch{path, "one of the files being packed"};
        const std::size_t separator = path.find_last_of('\\');
        folders.insert(path.substr(0, separator));
    }
    // The side files that the converters read lie beside the files they belong to.
    for (const std::string& holder : folders) {
        std::error_code error;
        for (const auto& item : std::filesystem::directory_iterator(FsPath(holder), error)) {
            if (platform::file_identity(item.path()) == landing)
                return FolderFileMatch{holder + "\\" + platform::from_path(item.path().filename()),
                                       "a file beside the files being packed"};
        }
    }
    return std::nullopt;
}

}  // namespace

bool CheckArchiveTarget(const std::string& archive_path, const FileList& list) {
    const std::filesystem::path name = FsPath(archive_path);
    const std::filesystem::path landing = platform::link_destination(name);
    if (landing == name) return CheckNotRunFile(archive_path);
    // A link that leads to no file yet: the archive is made there, over nothing the run reads.
    const std::optional<platform::FileIdentity> identity = platform::file_identity(landing);
    if (!identity) return true;
    if (const RunFileMatch match = FindRunFileAt(*identity)) {
        LogLinkToRunFile(archive_path, *match.path, DescribeRunFile(match.role));
        return false;
    }
    if (const std::optional<FolderFileMatch> file = FolderFileAt(*identity, list)) {
        LogLinkToRunFile(archive_path, file->path, file->what);
        return false;
    }
    return true;
}
