#include "mod_manager/frame/leftover_files.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The target's name in a hidden new file's name: "." + name + "." + digits + "." + digits +
// ".new". Nothing for a name of any other form.
std::optional<std::string> replaced_name(std::string_view name) {
    constexpr std::string_view end = ".new";
    if (name.size() <= 1 + end.size() || name.front() != '.' || !name.ends_with(end)) return std::nullopt;
    std::string_view rest = name.substr(1, name.size() - 1 - end.size());
    for (int group = 0; group < 2; ++group) {  // the counter, then the process number
        const std::size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos || !all_digits(rest.substr(dot + 1))) return std::nullopt;
        rest = rest.substr(0, dot);
    }
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

// Names are compared as the file system compares them (letter case aside on Windows).
std::string name_key(const std::string& name) {
    return platform::file_name_key(platform::to_path(name));
}

}  // namespace

std::vector<std::string> remove_leftover_new_files(const std::vector<std::string>& targets) {
    std::map<fs::path, std::set<std::string>> names_by_folder;
    for (const std::string& target : targets) {
        const fs::path path = platform::to_path(target);
        names_by_folder[path.parent_path()].insert(name_key(platform::from_path(path.filename())));
    }
    std::vector<fs::path> leftovers;
    for (const auto& [folder, names] : names_by_folder) {
        std::error_code error;
        for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end;
             !error && it != end; it.increment(error)) {
            std::error_code kind_error;
            if (it->is_symlink(kind_error) || !it->is_regular_file(kind_error)) continue;
            const std::optional<std::string> replaced =
                replaced_name(platform::from_path(it->path().filename()));
            if (replaced && names.contains(name_key(*replaced)))
                leftovers.push_back(folder / it->path().filename());
        }
    }
    std::vector<std::string> problems;
    for (const fs::path& leftover : leftovers) {
        std::error_code error;
        fs::remove(leftover, error);
        if (error)
            problems.push_back("ERROR: Unable to remove " + platform::from_path(leftover) + ": " +
                               error.message());
    }
    return problems;
}

}  // namespace mod_manager
