// File steps shared by FileReplacement and NewFile on Windows.
#pragma once

// windows.h comes first: the other Windows headers build on it.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::win32 {

// The system's words for an error code ("There is not enough space on the disk"), as UTF-8,
// without the closing full stop.
std::string error_text(DWORD code);

// The error of a step on a file that is not open: the first error stays, if there was one.
// Always false.
bool refuse_unopened(std::string& error);

// Writes every byte, from the current position or from offset; a positioned write leaves the
// position where it was. On failure code holds the cause.
bool write_all(HANDLE handle, const void* bytes, std::size_t size, DWORD& code);
bool write_all_at(HANDLE handle, std::uint64_t offset, const void* bytes, std::size_t size, DWORD& code);

// Closes the handle and marks it closed, whatever the outcome. On failure code holds the cause.
bool close_file(HANDLE& handle, DWORD& code);

// Closes the handle when it is open and removes the file at path.
void close_and_remove(HANDLE handle, const std::filesystem::path& path);

}  // namespace platform::win32
