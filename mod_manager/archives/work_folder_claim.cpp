#include "mod_manager/archives/work_folder_claim.h"

#include <filesystem>
#include <fstream>

#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/frame/leftover_files.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

// What every claim on the folder is a hidden new file of.
std::string claimed_name(const std::string& name) {
    return name + ".in-use";
}

}  // namespace

WorkFolderClaim::WorkFolderClaim(const std::string& name) {
    const fs::path target = platform::to_path(extract_folder + claimed_name(name));
    const std::string tag = std::to_string(platform::current_process_id()) + ".0";
    const fs::path marker = target.parent_path() / platform::hidden_new_name(target, tag);
    std::ofstream(marker, std::ios::binary).close();
    std::string not_hidden;  // a claim that shows keeps other runs away all the same
    platform::set_hidden(marker, true, not_hidden);
    if (!fs::is_regular_file(marker)) {
        refusal_ = "ERROR: Unable to write " + platform::from_path(marker) + ": " + extract_folder + name +
                   " cannot be kept from other runs of the manager while this one works on it.";
        return;
    }
    marker_ = platform::from_path(marker);
    // Written first and looked for after, so that of two managers that start at once neither
    // goes on unseen by the other.
    const std::string key = platform::file_name_key(platform::to_path(claimed_name(name)));
    for (const fs::directory_entry& entry : folder_entries(extract_folder)) {
        const std::optional<platform::HiddenName> hidden =
            platform::parse_hidden_name(platform::from_path(entry.path().filename()));
        if (!hidden || hidden->old || platform::file_name_key(platform::to_path(hidden->target)) != key ||
            entry.path().filename() == marker.filename())
            continue;
        std::error_code error;
        if (!held_by_another_run(hidden->process)) {
            fs::remove(entry.path(), error);  // a claim left by a manager that has ended
        } else if (refusal_.empty()) {
            // Where the system does not name that process's program, only the user can tell.
            refusal_ = "ERROR: Another run of the manager (process " + std::to_string(hidden->process) +
                       ") is working on " + extract_folder + name +
                       "; nothing was changed. Try again once it has ended, or remove its claim " +
                       extract_folder + platform::from_path(entry.path().filename()) +
                       " once no manager runs.";
        }
    }
    if (!held()) {
        std::error_code error;
        fs::remove(marker, error);
        marker_.clear();
    }
}

WorkFolderClaim::~WorkFolderClaim() {
    if (marker_.empty()) return;
    std::error_code error;
    fs::remove(platform::to_path(marker_), error);
}

}  // namespace mod_manager
