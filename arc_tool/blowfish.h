// Blowfish as archives use it: 8-byte blocks whose two halves are little-endian 32-bit words,
// ECB mode, one process-wide key schedule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Prepares the process-wide cipher state from the archive key (its bytes, cycled through).
void BlowfishInitKey(std::string_view key);

// One block in place: left and right halves.
void BlowfishEncipher(std::uint32_t* left, std::uint32_t* right);
void BlowfishDecipher(std::uint32_t* left, std::uint32_t* right);

// Every whole 8-byte block of the bytes in place; a trailing partial block is left as it is.
void BlowfishEncipherBlocks(std::span<std::uint8_t> bytes);
void BlowfishDecipherBlocks(std::span<std::uint8_t> bytes);
