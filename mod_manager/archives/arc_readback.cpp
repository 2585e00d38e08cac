#include "mod_manager/archives/arc_readback.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "arc_tool/file_list.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/text_bytes.h"
#include "mod_manager/archives/arc_entry_table.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

// The distinct lines of a file-order text, read the way the ARC tool reads them: each cut at
// its first line-end character, empty lines left out. Empty optional when it cannot be read.
std::optional<std::vector<std::string>> listed_paths(const std::string& file_order_text) {
    std::ifstream text(platform::to_path(file_order_text), std::ios::binary);
    if (!text) return std::nullopt;
    std::vector<std::string> lines;
    std::unordered_set<std::string> seen;
    std::string line;
    while (std::getline(text, line)) {
        line.resize(std::min(line.size(), line.find_first_of("\r\n")));
        if (!line.empty() && seen.insert(line).second) lines.push_back(line);
    }
    if (text.bad()) return std::nullopt;
    return lines;
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The entry table of the archive: each entry's key with its unpacked size. Empty optional with
// the problem set when the file is no whole little-endian pc archive.
std::optional<std::unordered_map<std::string, std::uint32_t>> archive_entries(const std::string& archive,
                                                                              std::string& problem) {
    const auto table = read_entry_table(archive, problem);
    if (!table) return std::nullopt;
    std::unordered_map<std::string, std::uint32_t> keys;
    for (const ArcEntry& entry : *table) keys.emplace(entry_key(entry), entry.realSize);
    return keys;
}

// The key of the entry a file-order line names.
std::string listed_key(const std::string& line) {
    return ListedPathWithoutExtension(line) + "." + upper(ListedExtension(line));
}

// The path of a file-order line below the folder, in this system's separators.
fs::path listed_file(const std::string& folder, const std::string& line) {
    std::string below = line;
    std::replace(below.begin(), below.end(), '\\', platform::path_separator);
    return platform::to_path(folder + sep + below);
}

}  // namespace

std::string rebuilt_archive_problem(const std::string& archive, const std::string& file_order_text) {
    const auto lines = listed_paths(file_order_text);
    if (!lines) return "The file-order text " + file_order_text + " cannot be read.";
    std::string problem;
    const auto entries = archive_entries(archive, problem);
    if (!entries) return problem;
    for (const std::string& line : *lines) {
        const std::string extension = upper(ListedExtension(line));
        if (!IsHashText(extension) || !entries->contains(listed_key(line)))
            return "The archive lacks " + line;
    }
    return "";
}

std::string extraction_problem(const std::string& archive, const std::string& folder,
                               const std::string& file_order_text) {
    if (!folder_exists(folder)) return "The folder " + folder + " was not made.";
    const auto lines = listed_paths(file_order_text);
    if (!lines) return "The file-order text " + file_order_text + " was not made.";
    // The archive's entries show a file-order text or a file cut short; an archive this reader
    // does not take leaves the test at the files' existence.
    std::string unread;
    const auto entries = archive_entries(archive, unread);
    if (entries) {
        std::unordered_set<std::string> listed;
        for (const std::string& line : *lines) listed.insert(listed_key(line));
        for (const auto& [key, size] : *entries) {
            // The tool writes no entry whose name would leave the folder, and lists none.
            if (IsSafeEntryName(ListedPathWithoutExtension(key)) && !listed.contains(key))
                return "The file-order text " + file_order_text + " lacks " + key;
        }
    }
    for (const std::string& line : *lines) {
        const fs::path file = listed_file(folder, line);
        std::error_code error;
        if (!fs::exists(file, error)) return "Missing: " + platform::from_path(file);
        if (!entries || !fs::is_regular_file(file, error)) continue;  // a member folder in its place
        const auto entry = entries->find(listed_key(line));
        if (entry != entries->end() && fs::file_size(file, error) != entry->second)
            return "Cut short: " + platform::from_path(file);
    }
    return "";
}

}  // namespace mod_manager
