// Reading a little-endian pc archive as the archive features need it: its entry table, checked
// against the file's size, and one entry's bytes. Used on the archives the ARC tool rebuilt and
// on the game's own archives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arc_tool/arc_format.h"

namespace mod_manager {

// The entries of the archive, each of whose stored bytes lies inside the file. Empty optional,
// with problem set to a line for the user, when the file is no whole little-endian pc archive.
std::optional<std::vector<ArcEntry>> read_entry_table(const std::string& archive, std::string& problem);

// An entry's name as a file-order line names it: its path, ".", its type hash in upper-case hex.
std::string entry_key(const ArcEntry& entry);

// The bytes the entry unpacks to: its stored bytes, inflated when they are stored compressed
// (their size differs from the unpacked size). Nothing when they cannot be read, do not inflate
// to the unpacked size, or there is not the memory to hold them. No buffer is made larger than
// what the stored bytes can inflate to, whatever the entry claims.
std::optional<std::vector<std::uint8_t>> read_entry_bytes(const std::string& archive, const ArcEntry& entry);

}  // namespace mod_manager
