/*
 * Builds and checks lists of the files below a folder, keyed by relative path with backslash
 * separators, each listing a size and an MD5 digest. walk_tree drives each operation: it walks the
 * tree, filters entries and hands each path with its key to a callback. write_file_list saves such
 * a list as JSON, compare_folders compares two trees by digest, and the two checkers compare a
 * tree with a saved list and return each key or path with a reason.
 */
#include "mod_manager/mods_and_backups/file_list_json.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "console_kit/console_text.h"
#include "mod_manager/mods_and_backups/json_text.h"
#include "mod_manager/mods_and_backups/md5.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Calls visit(entry path, relative path in list form) for every entry of the tree that
// passes the filter; a folder that cannot be read ends that part of the walk.
template <typename Filter, typename Visit>
void walk_tree(const std::string& folder, Filter filter, Visit visit) {
    const fs::path root = platform::to_path(folder);
    std::error_code error;
    // Folders that cannot be entered are skipped; any other error sets error, and the loop test
    // then stops the walk.
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (!filter(*walk)) continue;
        // The key is the path below root in list form, so on every platform a file at arc/a.arc
        // gets the key "arc\a.arc".
        visit(walk->path(), file_list_key(platform::from_path(walk->path().lexically_relative(root))));
    }
}

bool is_regular_file(const fs::directory_entry& entry) {
    std::error_code error;
    // The error_code overload reports false instead of throwing when the entry's status cannot be
    // read.
    return entry.is_regular_file(error);
}

bool is_not_folder(const fs::directory_entry& entry) {
    std::error_code error;
    // If the status cannot be read, is_directory reports false, so the entry counts as not a
    // folder and is visited.
    return !entry.is_directory(error);
}

// A listed file's expected size and digest; a member that lacks either (or holds the wrong
// type) expects nothing a file can have.
struct listed_file {
    std::optional<std::uint64_t> size;
    std::optional<std::string> md5;
};

listed_file listed(const json& entry) {
    listed_file result;
    if (!entry.is_object()) return result;
    auto size = entry.find("size");
    // Only an unsigned integer counts as a size; a negative or fractional number leaves size
    // empty, so the size check fails.
    if (size != entry.end() && size->is_number_unsigned()) result.size = size->get<std::uint64_t>();
    auto md5 = entry.find("md5");
    if (md5 != entry.end() && md5->is_string()) result.md5 = md5->get<std::string>();
    return result;
}

}  // namespace

std::string file_list_key(const std::string& relative_path) {
    std::string key = relative_path;
    // Only forward slashes are replaced; existing backslashes stay.
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

void write_file_list(const std::string& folder, const std::string& output_file) {
    // A tree with no regular file leaves document null, and that null is what gets written.
    json document;  // null until the first file
    walk_tree(folder, is_regular_file, [&](const fs::path& path, const std::string& key) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        document[key]["md5"] = md5_hex_of_file(platform::from_path(path));
        // A size that cannot be read is stored as 0, though the digest is still written.
        document[key]["size"] = static_cast<std::uint64_t>(error ? 0 : size);
    });
    std::ofstream out(platform::to_path(output_file), std::ios::binary | std::ios::trunc);
    // An output file that cannot be opened is skipped without any message.
    if (!out) return;
    out << json_to_text(document, 3) << "\r\n";
}

std::map<std::string, std::string> md5_map_of_folder(const std::string& folder) {
    std::map<std::string, std::string> digests;
    walk_tree(folder, is_regular_file, [&](const fs::path& path, const std::string& key) {
        digests[key] = md5_hex_of_file(platform::from_path(path));
    });
    return digests;
}

std::vector<std::string> compare_folders(const std::string& folder_a, const std::string& folder_b) {
    const auto a = md5_map_of_folder(folder_a);
    // b is a copy because matched paths are erased from it; what remains is the paths found only
    // in folder_b.
    auto b = md5_map_of_folder(folder_b);
    std::vector<std::string> differing;
    for (const auto& [path, digest] : a) {
        auto other = b.find(path);
        if (other == b.end()) {
            differing.push_back(path);
            continue;
        }
        if (other->second != digest) differing.push_back(path);
        b.erase(other);
    }
    // Paths come out in a's key order, then the b-only ones; for a {x, y} and b {y', z} with y'
    // differing, the result is x, y, z.
    for (const auto& [path, digest] : b) differing.push_back(path);
    return differing;
}

path_reasons check_folder_against_list(const std::string& folder, const std::string& file_list_path) {
    json document;
    switch (read_json_file(file_list_path, document)) {
        case json_read::cannot_open:
            console_kit::write_error_line("Error: Unable to open JSON file: " + file_list_path);
            return {};
        case json_read::not_json:
            console_kit::write_error_line("Error: Unable to read JSON file: " + file_list_path);
            return {};
        case json_read::ok:
            break;
    }

    path_reasons found;
    walk_tree(folder, is_regular_file, [&](const fs::path& path, const std::string& key) {
        // A document that is not an object lists nothing, so every file on disk is reported as
        // extra.
        auto member = document.is_object() ? document.find(key) : document.end();
        if (member == document.end()) {
            found.emplace_back(key, "Extra file");
            return;
        }
        const listed_file expected = listed(*member);
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        // A missing size, one that cannot be read or one that differs is reported before any
        // hashing; the digest is computed only when the sizes agree.
        if (error || !expected.size || *expected.size != size) {
            found.emplace_back(key, "File size mismatch");
        } else if (!expected.md5 || *expected.md5 != md5_hex_of_file(platform::from_path(path))) {
            found.emplace_back(key, "MD5 mismatch");
        }
    });
    if (document.is_object()) {
        // Each listed key is turned back into a local path below folder, so listed files that are
        // absent on disk are reported too.
        for (const auto& [key, value] : document.items()) {
            std::error_code error;
            const fs::path target = platform::to_path(folder) / platform::to_path(key_to_local_path(key));
            if (!fs::exists(target, error)) found.emplace_back(key, "File missing in target folder");
        }
    }
    return found;
}

path_reasons find_modified_files(const std::string& folder, const std::string& file_list_path) {
    json document;
    switch (read_json_file(file_list_path, document)) {
        case json_read::cannot_open:
            console_kit::write_error_line("Error: Could not open JSON file: " + file_list_path);
            return {};
        case json_read::not_json:
            console_kit::write_error_line("Error: Could not read JSON file: " + file_list_path);
            return {};
        case json_read::ok:
            break;
    }
    console_kit::write_line("Loaded JSON with " + std::to_string(document.is_object() ? document.size() : 0) +
                            " entries.");

    path_reasons found;
    // Entries that are not folders pass, including links and other non-regular files. Only digests
    // are checked here, and listed files that are absent are not reported.
    walk_tree(folder, is_not_folder, [&](const fs::path& path, const std::string&) {
        const std::string full = platform::from_path(path);
        // The key is whatever follows the first folder.size() characters of the full path. With
        // folder "game" + sep, "game\arc\a.arc" gives "arc\a.arc"; without the trailing separator
        // the key would start with a backslash and match nothing.
        const std::string key = file_list_key(full.size() > folder.size() ? full.substr(folder.size()) : "");
        auto member = document.is_object() ? document.find(key) : document.end();
        if (member == document.end()) {
            found.emplace_back(full, "extra file");
            return;
        }
        const listed_file expected = listed(*member);
        // A missing digest also counts as modified; reported paths are full paths, not keys.
        if (!expected.md5 || *expected.md5 != md5_hex_of_file(full)) found.emplace_back(full, " (modified)");
    });
    return found;
}

}  // namespace mod_manager
