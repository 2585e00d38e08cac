// File access shared by the resource converters: paths in the tool's text form (see
// file_paths.h), whole-file reads and whole-file replacement of side files and resources.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// "folder\name", or name alone when there is no folder (single-file mode writes beside the input).
std::string JoinToolPath(const std::string& folder, const std::string& name);

// The whole file, or nothing when it is missing, unreadable or too large to hold in memory.
// Logs nothing: each converter reports a missing file in its own words.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);

// Writes a side file or a rebuilt resource whole (see OutputFile): an existing file is replaced
// only once the new content is complete. On failure path is left as it was (or missing, if it
// was) and "Error: Couldn't write <path>: <cause>" is logged.
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);
bool WriteWholeFile(const std::string& path, std::string_view text);
