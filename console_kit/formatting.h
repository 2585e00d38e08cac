// Small conversions shared by both console programs.
#pragma once

#include <cstdint>
#include <string>

namespace console_kit {

// Upper-case hexadecimal, zero-filled to at least width digits; negative values as their
// 32-bit two's complement.
std::string to_hex_upper(int value, int width);

// Size of the named file (UTF-8 path); throws std::filesystem::filesystem_error when the file
// is missing or its size cannot be read.
std::uint64_t get_file_size(const std::string& path);

}  // namespace console_kit
