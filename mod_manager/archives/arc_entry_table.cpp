/*
 * Reads a little-endian pc archive without enciphering: its header, then its entry table, where
 * every entry's stored bytes are checked to lie inside the file. It also builds an entry's lookup
 * key and reads one entry's bytes. read_entry_bytes opens the archive again on each call. It
 * inflates the bytes only when the stored size differs from the unpacked size.
 */
#include "mod_manager/archives/arc_entry_table.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <new>
#include <span>

#include "arc_tool/byte_order.h"
#include "arc_tool/text_bytes.h"
#include "arc_tool/tool_settings.h"
#include "arc_tool/zlib_codec.h"
#include "platform/platform.h"

namespace mod_manager {

namespace {

// The most that zlib inflates one stored byte to, with room for a stream's ends.
std::uint64_t most_inflated_size(std::uint64_t stored_size) {
    // For 10 stored bytes this gives 10 * 1032 + 1024 = 11344.
    return stored_size * 1032 + 1024;
}

}  // namespace

std::optional<std::vector<ArcEntry>> read_entry_table(const std::string& archive, std::string& problem) {
    // Set before any check, so every early return carries this line. It is cleared only on
    // success.
    problem = "The archive's entry table does not read back.";
    std::ifstream file(platform::to_path(archive), std::ios::binary);
    if (!file) return std::nullopt;
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (end < 0) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(end);

    std::array<std::uint8_t, kArcHeaderSize> header{};
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
    const ArcMagic magic = ClassifyArcMagic(std::span<const std::uint8_t, 4>(header.data(), 4));
    if (!magic.recognised || magic.order != ArcByteOrder::little || magic.enciphered) return std::nullopt;
    // The entry count is a 16-bit field at header byte 6, so a table holds at most 65535 entries.
    const std::uint16_t count = byte_order::Load16(header.data() + 6, false);
    const std::size_t table_start = ArcHeaderSize(kPlatformPc);
    // The product is taken in 64 bits, so the bound check below cannot wrap.
    const std::uint64_t table_size = std::uint64_t{count} * kArcEntrySize;
    if (table_start + table_size > size) return std::nullopt;

    std::vector<std::uint8_t> table(static_cast<std::size_t>(table_size));
    file.seekg(static_cast<std::streamoff>(table_start));
    if (!file.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size())))
        return std::nullopt;

    std::vector<ArcEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const ArcEntry entry = DecodeArcEntry(
            std::span<const std::uint8_t, kArcEntrySize>(table.data() + i * kArcEntrySize, kArcEntrySize),
            false);
        // Widened so that offset plus size cannot wrap around 32 bits and pass the check.
        if (std::uint64_t{entry.offset} + entry.compressedSize > size) {
            problem = "The archive is cut short.";
            return std::nullopt;
        }
        entries.push_back(entry);
    }
    problem.clear();
    return entries;
}

std::string entry_key(const ArcEntry& entry) {
    std::uint8_t bytes[4];
    // The hash is stored big-endian, so the hex text reads from its most significant byte.
    byte_order::StoreBe32(bytes, entry.filenameHash);
    return entry.Path + "." + U32ToHexText(false, bytes);
}

std::optional<std::vector<std::uint8_t>> read_entry_bytes(const std::string& archive, const ArcEntry& entry) {
    try {
        std::ifstream file(platform::to_path(archive), std::ios::binary);
        std::vector<std::uint8_t> stored(entry.compressedSize);
        file.seekg(static_cast<std::streamoff>(entry.offset));
        if (!file ||
            !file.read(reinterpret_cast<char*>(stored.data()), static_cast<std::streamsize>(stored.size())))
            return std::nullopt;
        // Equal sizes mean the bytes were stored unpacked; they are returned as read.
        if (entry.compressedSize == entry.realSize) return stored;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(
            std::min<std::uint64_t>(entry.realSize, most_inflated_size(stored.size()))));
        std::size_t produced = 0;
        if (DecompressZlib(stored, bytes, produced) != 0 || produced != entry.realSize) return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace mod_manager
