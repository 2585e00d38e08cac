#include "mod_manager/frame/file_lists.h"

#include <filesystem>
#include <regex>

#include "console_kit/console_text.h"
#include "mod_manager/frame/copy_group.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/leftover_files.h"
#include "mod_manager/setup/setup_check.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

bool is_marker(const fs::path& file) {
    return to_lower(platform::from_path(file.extension())) == ".info";
}

// Appends the matching regular files that the iterator walks over; a folder that cannot be
// read ends that part of the walk without a message.
template <typename Iterator>
void collect(const std::string& folder, const std::string& pattern, std::vector<menu_item>& rows) {
    const std::regex expression(pattern, std::regex::ECMAScript | std::regex::icase);
    ensure_folder(folder);
    const fs::path root = platform::to_path(folder);
    std::error_code error;
    Iterator walk(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != Iterator(); walk.increment(error)) {
        std::error_code kind_error;
        if (!walk->is_regular_file(kind_error) || is_marker(walk->path())) continue;
        const std::string name = platform::from_path(walk->path().filename());
        if (!std::regex_match(name, expression)) continue;
        const fs::path below = walk->path().lexically_relative(root);
        rows.push_back({platform::from_path(root / below), name});
    }
}

// A copy stopped part-way left its hidden new file beside the target; the next copy to that
// target removes it first, and says what it could not remove.
void remove_leftover_copies(const std::vector<std::string>& targets) {
    for (const std::string& line : remove_leftover_new_files(targets)) console_kit::write_line(line);
}

}  // namespace

std::vector<menu_item> find_files(const std::string& folder, const std::string& pattern) {
    std::vector<menu_item> rows;
    collect<fs::recursive_directory_iterator>(folder, pattern, rows);
    return rows;
}

std::vector<menu_item> find_files_flat(const std::string& folder, const std::string& pattern) {
    std::vector<menu_item> rows;
    collect<fs::directory_iterator>(folder, pattern, rows);
    return rows;
}

void copy_one_file(const std::string& source, const std::string& target, bool overwrite) {
    if (!overwrite && path_exists(target)) exit_screen({"ERROR: File already exists", target});
    remove_leftover_copies({target});
    // The copy goes to a new file beside the target, which takes the target's place only once
    // it is complete: a full disk, a refused write or a killed run leave the target as it was.
    CopyGroup copy;
    if (!copy.copy_alone(source, target)) {
        console_kit::print_ruled_lines(copy.failures().front().lines(), '*');
        exit_screen({"ERROR"});
    }
}

void copy_file_list(const std::vector<menu_item>& rows, const std::string& target_root,
                    const std::string& source_root, bool overwrite) {
    const fs::path source_base = platform::to_path(source_root);
    const fs::path target_base = platform::to_path(target_root);
    // The copies wait for the disk in groups; a failure puts the complete ones in place first.
    CopyGroup copies;
    const auto end_on_failure = [&copies] {
        copies.put_in_place();
        console_kit::print_ruled_lines(copies.failures().front().lines(), '*');
        exit_screen({"ERROR"});
    };
    struct Copy {
        std::string source, target;
    };
    std::vector<Copy> list;
    for (const menu_item& row : rows) {
        const fs::path source = platform::to_path(row.value);
        // The path below the source root from the names alone: a linked file is copied into its
        // own place in the target folder, wherever the link points.
        const fs::path below = source.lexically_relative(source_base);
        if (below.empty() || below.is_absolute() || *below.begin() == "..") continue;  // not below the root
        std::error_code error;
        if (fs::is_directory(source, error)) continue;
        list.push_back({row.value, platform::from_path(target_base / below)});
    }
    std::vector<std::string> targets;
    for (const Copy& copy : list) targets.push_back(copy.target);
    remove_leftover_copies(targets);
    for (const Copy& copy : list) {
        std::error_code error;
        fs::create_directories(platform::to_path(copy.target).parent_path(), error);
        if (!overwrite && path_exists(copy.target)) {
            copies.put_in_place();
            exit_screen({"ERROR: File already exists", copy.target});
        }
        copies.add(copy.source, copy.target);
        if (!copies.failures().empty()) end_on_failure();
    }
    if (!copies.put_in_place()) end_on_failure();
}

std::vector<CopyGroup::Failure> copy_files_going_on(const std::vector<FileCopy>& copies) {
    std::vector<std::string> targets;
    for (const FileCopy& copy : copies) targets.push_back(copy.target);
    remove_leftover_copies(targets);
    CopyGroup group;
    for (const FileCopy& copy : copies) {
        std::error_code error;
        fs::create_directories(platform::to_path(copy.target).parent_path(), error);
        group.add(copy.source, copy.target);
    }
    group.put_in_place();
    return group.failures();
}

std::string to_lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace mod_manager
