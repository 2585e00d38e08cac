#include "arc_tool/extraction_folders.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "platform/platform.h"

namespace {

// The folder part of a path text (up to its last "\" or "/"; empty for a bare name) and its name.
struct PathParts {
    std::string_view folder;
    std::string_view name;
};

PathParts SplitPath(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string_view::npos) return {{}, path};
    return {path.substr(0, separator), path.substr(separator + 1)};
}

std::filesystem::path FolderFsPath(std::string_view folder) {
    return folder.empty() ? std::filesystem::path(".") : FsPath(folder);
}

// Names are compared as the file system compares them (letter case aside on Windows): by
// platform::file_name_key, which leaves a name alone as it is where letter case counts.
std::string NameKeyOf(const std::filesystem::path& name) {
    if constexpr (platform::is_windows) return platform::file_name_key(name);
    return platform::from_path(name);
}

// The same for a name as the tool's path texts give it.
std::string NameKey(std::string_view name) {
    return NameKeyOf(FsPath(name));
}

}  // namespace

ExtractionFolders::Folder& ExtractionFolders::AddFolder(const std::string& folder_text) {
    if (const auto known = byText_.find(folder_text); known != byText_.end()) return folders_[known->second];
    const std::string key = platform::file_name_key(FolderFsPath(folder_text));
    auto [place, added] = byKey_.try_emplace(key, folders_.size());
    if (added) folders_.push_back({folder_text});
    byText_.emplace(folder_text, place->second);
    return folders_[place->second];
}

void ExtractionFolders::Add(const std::string& path, std::size_t entry) {
    const PathParts parts = SplitPath(path);
    Folder& folder = AddFolder(std::string(parts.folder));
    if (entry == kNoEntry) {
        folder.ownNames.push_back(NameKey(parts.name));
    } else {
        folder.entries.push_back(entry);
    }
}

const ExtractionFolders::Folder* ExtractionFolders::FolderOf(const std::string& path, std::string* name) const {
    const PathParts parts = SplitPath(path);
    const std::string folder_text(parts.folder);
    auto found = byText_.find(folder_text);
    if (found == byText_.end()) {
        found = byKey_.find(platform::file_name_key(FolderFsPath(folder_text)));
        if (found == byKey_.end()) return nullptr;
    }
    *name = NameKey(parts.name);
    return &folders_[found->second];
}

bool ExtractionFolders::FileStood(const std::string& path) const {
    std::string name;
    const Folder* folder = FolderOf(path, &name);
    return folder != nullptr && folder->files.contains(name);
}

void ExtractionFolders::List(Folder& folder) const {
    std::error_code error;
    std::filesystem::directory_iterator it(FolderFsPath(folder.shown), error), end;
    // A folder that is not there yet holds nothing.
    for (; !error && it != end; it.increment(error)) {
        std::error_code kind_error;
        const std::filesystem::path name = it->path().filename();
        // A link to a file serves as the file (a side file is read through it).
        if (!it->is_regular_file(kind_error)) continue;
        folder.files.insert(NameKeyOf(name));
        if (it->is_symlink(kind_error)) continue;
        const std::string text = platform::from_path(name);
        const std::optional<platform::HiddenName> hidden = platform::parse_hidden_name(text);
        if (!hidden || hidden->old) continue;
        folder.leftovers.push_back({text, NameKey(hidden->target), hidden->process});
    }
}

int ExtractionFolders::Tidy(Folder& folder, const std::function<std::vector<std::string>(std::size_t)>& files_of) {
    std::vector<const Leftover*> dead;
    for (const Leftover& leftover : folder.leftovers) {
        auto [known, added] = running_.try_emplace(leftover.process, false);
        // This run's own files, and those of any run of the project's programs, may be being
        // written; a process of any other program writes none of them.
        if (added)
            known->second = leftover.process == platform::current_process_id() ||
                            platform::process_runs_program(leftover.process, platform::project_programs);
        if (!known->second) dead.push_back(&leftover);
    }
    if (dead.empty()) return 0;

    std::unordered_set<std::string> own(folder.ownNames.begin(), folder.ownNames.end());
    for (const std::size_t entry : folder.entries) {
        for (const std::string& path : files_of(entry)) {
            std::string name;
            if (FolderOf(path, &name) == &folder) own.insert(std::move(name));
        }
    }
    int removed = 0;
    for (const Leftover* leftover : dead) {
        if (!own.contains(leftover->targetKey)) continue;
        const std::string& name = leftover->name;
        std::error_code error;
        if (std::filesystem::remove(FolderFsPath(folder.shown) / platform::to_path(name), error)) {
            ++removed;
        } else if (error) {
            const std::string shown = folder.shown.empty() ? name : folder.shown + "\\" + name;
            LogMessage("Warning: Couldn't remove %s, which a stopped run of tessary left unfinished: %s\n",
                       shown.c_str(), error.message().c_str());
        }
    }
    return removed;
}

void ExtractionFolders::ListAndTidy(const std::function<std::vector<std::string>(std::size_t)>& files_of) {
    int removed = 0;
    for (Folder& folder : folders_) {
        List(folder);
        removed += Tidy(folder, files_of);
    }
    if (removed == 1) {
        LogMessage("Removed 1 hidden .new file that a stopped run of tessary left unfinished.\n");
    } else if (removed > 1) {
        LogMessage("Removed %i hidden .new files that stopped runs of tessary left unfinished.\n", removed);
    }
}
