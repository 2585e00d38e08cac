/*
 * Turns the tool's "\"-separated path text into file-system paths and answers questions about
 * them: whether an entry name stays below its folder, a regular file's size, and whether something
 * other than a regular file holds a name. WrittenFiles uses the same mapping to tell which earlier
 * path of the run named the same file. Every check that touches the disk goes through FsPath.
 */
#include "arc_tool/file_paths.h"

#include <system_error>

#include "platform/platform.h"

std::filesystem::path FsPath(std::string_view text) {
    if constexpr (platform::is_windows) {
        return platform::to_path(text);
    } else {
        // "dir\\name." becomes "dir/name". A dot that follows a dot or a "/" is kept, so "..",
        // "a/." and "a.." stay as they are.
        std::string mapped(text);
        for (char& c : mapped) {
            if (c == '\\') c = '/';
        }
        // Windows drops the dots that end a file name ("name." opens "name").
        while (mapped.size() > 1 && mapped.back() == '.' && mapped[mapped.size() - 2] != '.' &&
               mapped[mapped.size() - 2] != '/') {
            mapped.pop_back();
        }
        return platform::to_path(mapped);
    }
}

bool IsSafeEntryName(std::string_view name) {
    if (name.empty()) return true;
    if (name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    // Runs while start <= size so the component after a trailing separator is checked too.
    // "a\\..\\b" fails on its middle component; "a\\..x" passes.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::int64_t RegularFileSize(std::string_view path) {
    std::error_code error;
    const std::filesystem::path fs_path = FsPath(path);
    // is_regular_file follows links, so a link to a regular file counts and its target's size is
    // returned.
    if (!std::filesystem::is_regular_file(fs_path, error)) return -1;
    const std::uintmax_t size = std::filesystem::file_size(fs_path, error);
    if (error) return -1;
    return static_cast<std::int64_t>(size);
}

bool IsThereButNotRegular(std::string_view path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(FsPath(path), error);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

std::optional<std::string> WrittenFiles::Find(const std::string& path) const {
    const auto found = paths_.find(platform::file_name_key(FsPath(path)));
    if (found == paths_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> WrittenFiles::Add(const std::string& path) {
    // The key, not the spelling, decides sameness. The newest spelling replaces the stored one, so
    // a third write reports the second's path.
    const auto [place, added] = paths_.try_emplace(platform::file_name_key(FsPath(path)), path);
    if (added) return std::nullopt;
    std::string earlier = std::move(place->second);
    place->second = path;
    return earlier;
}
