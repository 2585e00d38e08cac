// Paths as the tool writes them in texts and logs, and their file-system form.
//
// Entry names inside archives and file-order texts always use "\" as separator, and the tool's
// messages show paths built with "\" on every platform. Only where a path reaches the file system
// does a non-Windows build turn "\" into "/" (and drop the trailing dots of a file name, which
// Windows ignores), so that texts, listings and logs are the same bytes everywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The longest path text the tool builds (a field of 260 characters with its end).
inline constexpr std::size_t kMaxPathLength = 259;
// The longest entry name (a 64-byte field with its terminating zero).
inline constexpr std::size_t kMaxEntryNameLength = 63;

std::filesystem::path FsPath(std::string_view text);

// An entry name may be written below its folder only when it is relative: not starting with a
// separator, without a drive prefix ("C:") and without a ".." component.
bool IsSafeEntryName(std::string_view name);

// Size of a regular file, or -1 when it is missing or no regular file.
std::int64_t RegularFileSize(std::string_view path);
// True when something that is no regular file (a folder, a pipe, a device) stands at path; a link
// is taken for what it leads to.
bool IsThereButNotRegular(std::string_view path);

// The files one run has written, known by the name the file system gives them
// (platform::file_name_key), so that a file written over another of the same run is noticed:
// on Windows "a\B.dds" and "A/b.dds" are one file.
class WrittenFiles {
  public:
    // Records that path was written; when this run had already written the file it names,
    // returns the path that file was written as before.
    std::optional<std::string> Add(const std::string& path);
    // The path under which this run wrote the file that path names, if it did.
    std::optional<std::string> Find(const std::string& path) const;

  private:
    std::unordered_map<std::string, std::string> paths_;
};
