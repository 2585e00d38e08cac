// The opening that WholeFile and FileReader share on Windows.
#pragma once

#include "platform/win32/file_writing_win32.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace platform::win32 {

// Opens path for reading with the given sharing and asks the open file its type. The handle of
// a file on a disk, with its size; INVALID_HANDLE_VALUE with the failure and its cause in the
// system's words otherwise (a folder, a pipe or a device is not_regular).
HANDLE open_regular_file(const std::filesystem::path& path, DWORD share, std::uint64_t& size,
                         WholeFile::Failure& failure, std::string& error);

}  // namespace platform::win32
