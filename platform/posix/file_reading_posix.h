// The opening that WholeFile and FileReader share on POSIX systems.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace platform::posix {

// Opens path for reading without waiting (a pipe or a device never blocks the opening) and asks
// the open file its type, which cannot change under it. The descriptor of a regular file, with
// its size; -1 with the failure and its cause in the system's words otherwise.
int open_regular_file(const std::filesystem::path& path, std::uint64_t& size, WholeFile::Failure& failure,
                      std::string& error);

}  // namespace platform::posix
