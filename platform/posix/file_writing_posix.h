// File steps shared by FileReplacement and NewFile on POSIX systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::posix {

// The system's words for an errno value ("No space left on device").
std::string error_text(int error_number);

// The error of a step on a file that is not open: the first error stays, if there was one.
// Always false.
bool refuse_unopened(std::string& error);

// Writes every byte, from the current position or from offset. On failure error_number holds
// the cause.
bool write_all(int fd, const void* bytes, std::size_t size, int& error_number);
bool write_all_at(int fd, std::uint64_t offset, const void* bytes, std::size_t size, int& error_number);

// Closes fd and marks it closed (-1), whatever the outcome. On failure error_number holds the cause.
bool close_file(int& fd, int& error_number);

// Closes fd when it is open (not -1) and removes the file at path.
void close_and_remove(int fd, const std::filesystem::path& path);

}  // namespace platform::posix
