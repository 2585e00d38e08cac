// CRC-32 and the resource type hash that names an entry's type in an archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Standard CRC-32 (zlib, PKZIP): crc starts at 0 and ends as the CRC of all bytes passed.
void Crc32Update(std::size_t length, const std::uint8_t* bytes, std::uint32_t* crc);
std::uint32_t Crc32OfString(std::string_view text);

// (CRC-32 of the class name XOR 0xFFFFFFFF) AND 0x7FFFFFFF; "rTexture" gives 0x241F5DEB.
std::uint32_t TypeHashOfClassName(std::string_view class_name);

// 8 upper-case hex digits, most significant first.
std::string HashText(std::uint32_t hash);
