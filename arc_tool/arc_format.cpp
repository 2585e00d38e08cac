/*
 * Reads and writes the fixed parts of the .arc layout: the four magic bytes, the header, the
 * 80-byte table records and the size of the block holding them. ClassifyArcMagic accepts exactly
 * what ArcMagicBytes writes: the little-endian magic reads ARC forward, the big-endian one
 * reverses it, and 'C' in place of the zero marks an enciphered archive. DecodeArcEntry and
 * EncodeArcEntry share the record offsets 64, 68, 72 and 76, and PackSizeWord builds the word that
 * DecodeArcEntry splits. Every multi-byte field goes through the byte_order helpers with the order
 * passed in.
 */
#include "arc_tool/arc_format.h"

#include <algorithm>
#include <cstring>

#include "arc_tool/byte_order.h"
#include "arc_tool/tool_settings.h"

using namespace byte_order;

ArcMagic ClassifyArcMagic(std::span<const std::uint8_t, 4> b) {
    ArcMagic magic;
    if (b[0] == 'A' && b[1] == 'R' && b[2] == 'C' && (b[3] == 0 || b[3] == 'C')) {
        magic.recognised = true;
        magic.order = ArcByteOrder::little;
        magic.enciphered = b[3] == 'C';
    } else if ((b[0] == 0 || b[0] == 'C') && b[1] == 'C' && b[2] == 'R' && b[3] == 'A') {
        magic.recognised = true;
        magic.order = ArcByteOrder::big;
        magic.enciphered = b[0] == 'C';
    }
    return magic;
}

bool IsSfhPrefix(std::span<const std::uint8_t, 4> b) {
    return b[0] == 0 && b[1] == 'S' && b[2] == 'F' && b[3] == 'H';
}

std::array<std::uint8_t, 4> ArcMagicBytes(bool big_endian, bool enciphered) {
    const std::uint8_t last = enciphered ? 'C' : 0;
    if (big_endian) return {last, 'C', 'R', 'A'};
    return {'A', 'R', 'C', last};
}

std::size_t ArcHeaderSize(int platform) {
    return platform == kPlatform3ds ? kArcHeaderSize3ds : kArcHeaderSize;
}

// Rounds the table end up to the next multiple of 32768 and adds a full block when it is already a
// multiple; for example, pc with 3 entries gives 8 + 240 = 248, so 32768, while a table end of
// exactly 32768 gives 65536. PS3 gets no padding at all.
std::uint32_t HeaderBlockSize(int platform, std::uint32_t entry_count) {
    const std::uint32_t table_end = static_cast<std::uint32_t>(ArcHeaderSize(platform)) +
                                    static_cast<std::uint32_t>(kArcEntrySize) * entry_count;
    if (platform == kPlatformPs3) return table_end;
    return (table_end / kHeaderBlockAlignment + 1) * kHeaderBlockAlignment;
}

std::uint32_t PackSizeWord(std::uint32_t real_size, std::uint32_t unknown_flag, bool big_endian) {
    // For example, real size 100 with flag 2 gives 802 big-endian and 0x40000064 little-endian;
    // big-endian drops the top three size bits in the shift, and little-endian masks the size to
    // 29 bits.
    if (big_endian) return (real_size << 3) | (unknown_flag & 7);
    return (real_size & kMaxRealSize) | (unknown_flag << 29);
}

ArcEntry DecodeArcEntry(std::span<const std::uint8_t, kArcEntrySize> record, bool big_endian) {
    ArcEntry entry;
    const auto* name = reinterpret_cast<const char*>(record.data());
    // The name stops at the first zero, or after all 64 bytes when the field holds no zero.
    entry.Path.assign(name, std::find(name, name + kArcNameFieldSize, '\0'));
    entry.filenameHash = Load32(record.data() + 64, big_endian);
    entry.compressedSize = Load32(record.data() + 68, big_endian);
    entry.flags = Load32(record.data() + 72, big_endian);
    entry.offset = Load32(record.data() + 76, big_endian);
    if (big_endian) {
        // Mirrors PackSizeWord; flags keeps the raw word so that it can be written back unchanged.
        entry.realSize = entry.flags >> 3;
        entry.unknownFlag = entry.flags & 7;
    } else {
        entry.realSize = entry.flags & kMaxRealSize;
        entry.unknownFlag = entry.flags >> 29;
    }
    return entry;
}

void EncodeArcEntry(const ArcEntry& entry, bool big_endian, std::span<std::uint8_t, kArcEntrySize> record) {
    // Zero-filling first, and copying at most 63 characters, leaves at least one zero after the
    // name and zero padding up to byte 64.
    std::fill(record.begin(), record.end(), std::uint8_t{0});
    std::memcpy(record.data(), entry.Path.data(), std::min(entry.Path.size(), kArcNameFieldSize - 1));
    Store32(record.data() + 64, entry.filenameHash, big_endian);
    Store32(record.data() + 68, entry.compressedSize, big_endian);
    // Writes flags as it stands; realSize and unknownFlag are not read here, so the caller must
    // set flags, for example with PackSizeWord.
    Store32(record.data() + 72, entry.flags, big_endian);
    Store32(record.data() + 76, entry.offset, big_endian);
}

void EncodeArcHeader(int platform, bool enciphered, std::uint16_t version, std::uint16_t count,
                     std::span<std::uint8_t> block) {
    const bool big_endian = IsBigEndianPlatform(platform);
    const auto magic = ArcMagicBytes(big_endian, enciphered);
    std::copy(magic.begin(), magic.end(), block.begin());
    Store16(block.data() + 4, version, big_endian);
    Store16(block.data() + 6, count, big_endian);
    // Only 3ds has the extra zero word, so block must hold 12 bytes there and 8 elsewhere.
    if (platform == kPlatform3ds) StoreLe32(block.data() + 8, 0);
}
