/*
 * Removes the hidden new files left beside the given targets. The targets are grouped by parent
 * folder, so each folder is listed once however many targets it holds. An entry is collected when
 * its name parses as a hidden new file (not an old one), names one of those targets and belongs to
 * no other running program of this project. The collected files are removed only after every
 * listing has ended.
 */
#include "mod_manager/frame/leftover_files.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

// Names are compared as the file system compares them (letter case aside on Windows).
std::string name_key(const std::string& name) {
    return platform::file_name_key(platform::to_path(name));
}

}  // namespace

bool held_by_another_run(std::uint64_t process) {
    return process != platform::current_process_id() &&
           platform::process_runs_program(process, platform::project_programs);
}

std::vector<std::string> remove_leftover_new_files(const std::vector<std::string>& targets) {
    std::map<fs::path, std::set<std::string>> names_by_folder;
    for (const std::string& target : targets) {
        const fs::path path = platform::to_path(target);
        names_by_folder[path.parent_path()].insert(name_key(platform::from_path(path.filename())));
    }
    std::vector<fs::path> leftovers;
    for (const auto& [folder, names] : names_by_folder) {
        std::error_code error;
        // A target with no folder part has an empty parent, so its leftovers are looked for in the
        // working folder.
        for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end;
             !error && it != end; it.increment(error)) {
            std::error_code kind_error;
            // Links are skipped even when they point to a regular file, so only real files are
            // removed.
            if (it->is_symlink(kind_error) || !it->is_regular_file(kind_error)) continue;
            const std::optional<platform::HiddenName> hidden =
                platform::parse_hidden_name(platform::from_path(it->path().filename()));
            // A file of another manager, or of a tool it started, that still runs may be being
            // written: it is that process's.
            if (hidden && !hidden->old && names.contains(name_key(hidden->target)) &&
                !held_by_another_run(hidden->process))
                leftovers.push_back(folder / it->path().filename());
        }
    }
    std::vector<std::string> problems;
    for (const fs::path& leftover : leftovers) {
        std::error_code error;
        fs::remove(leftover, error);
        // A file that cannot be removed adds a message, and the remaining files are still tried.
        if (error)
            problems.push_back("ERROR: Unable to remove " + platform::from_path(leftover) + ": " +
                               error.message());
    }
    return problems;
}

}  // namespace mod_manager
