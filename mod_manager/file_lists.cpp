/*
 * Lists files whose names match a case-insensitive pattern, in a folder tree or in one folder, as
 * menu rows of full path and file name, and copies such rows under another root with the same
 * relative paths. .info files are never listed. A copy that meets an existing file it may not
 * overwrite, or that fails, ends with exit_screen.
 */
#include "mod_manager/file_lists.h"

#include <filesystem>
#include <regex>

#include "console_kit/console_text.h"
#include "mod_manager/feature_frame.h"
#include "mod_manager/file_system.h"
#include "mod_manager/setup_check.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

// The extension is lowered in ASCII, so ".INFO" and ".Info" are skipped too.
bool is_marker(const fs::path& file) {
    return to_lower(platform::from_path(file.extension())) == ".info";
}

// Appends the matching regular files that the iterator walks over; a folder that cannot be
// read ends that part of the walk without a message.
template <typename Iterator>
void collect(const std::string& folder, const std::string& pattern, std::vector<menu_item>& rows) {
    // regex_match must cover the whole name: ".*\.arc" takes "ST01.ARC" but not "st01.arc.txt".
    const std::regex expression(pattern, std::regex::ECMAScript | std::regex::icase);
    ensure_folder(folder);
    const fs::path root = platform::to_path(folder);
    std::error_code error;
    // The error_code form keeps a failed opening from throwing; with an error the loop below never
    // runs and rows stay as they were.
    Iterator walk(root, fs::directory_options::skip_permission_denied, error);
    // A failed step ends the walk but keeps the rows found so far.
    for (; !error && walk != Iterator(); walk.increment(error)) {
        std::error_code kind_error;
        // An entry whose kind cannot be read counts as not regular and is passed over.
        if (!walk->is_regular_file(kind_error) || is_marker(walk->path())) continue;
        const std::string name = platform::from_path(walk->path().filename());
        if (!std::regex_match(name, expression)) continue;
        const fs::path below = walk->path().lexically_relative(root);
        // The path is rebuilt from the given folder string plus the relative part, so rows start
        // with folder as the caller wrote it.
        rows.push_back({platform::from_path(root / below), name});
    }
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
    const fs::path from = platform::to_path(source);
    const fs::path to = platform::to_path(target);
    std::error_code error;
    // A failure of the exists check leaves error set, so no copy is tried and the error is
    // reported below.
    if (fs::exists(to, error)) {
        if (!overwrite) exit_screen({"ERROR: File already exists", target});
        fs::remove(to, error);
    }
    // overwrite_existing covers a file that appears between the remove and the copy.
    if (!error) fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) {
        console_kit::print_ruled_lines(
            {"ERROR: " + error.message(), "SOURCE: " + source, "TARGET: " + target}, '*');
        exit_screen({"ERROR"});
    }
}

void copy_file_list(const std::vector<menu_item>& rows, const std::string& target_root,
                    const std::string& source_root, bool overwrite) {
    for (const menu_item& row : rows) {
        const fs::path source = platform::to_path(row.value);
        std::error_code error;
        // fs::relative resolves the paths on disk and can fail; the lexical form is then used.
        // Root "backup" with row "backup/sound/a.sngw" and target root "extract_all" gives
        // "extract_all/sound/a.sngw".
        fs::path below = fs::relative(source, platform::to_path(source_root), error);
        if (error) below = source.lexically_relative(platform::to_path(source_root));
        const fs::path target = platform::to_path(target_root) / below;
        // Rows naming folders are skipped; their files arrive as their own rows.
        if (fs::is_directory(source, error)) continue;
        fs::create_directories(target.parent_path(), error);
        copy_one_file(row.value, platform::from_path(target), overwrite);
    }
}

// Only ASCII A–Z change; every other byte, such as those of UTF-8 letters, stays as it is.
std::string to_lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace mod_manager
