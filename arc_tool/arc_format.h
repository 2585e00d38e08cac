// The .arc archive: a short header, a table of 80-byte entries, then the entries' stored bytes.
//
//   header  0  magic "ARC\0" (little-endian pc/3ds) or "\0CRA" (big-endian xbox/ps3);
//              "ARCC" / "CCRA" when the table and the data are enciphered
//           4  u16 version          6  u16 entry count
//           8  u32 0 (3ds only)
//   table   at 8 (3ds: 12), count x 80 bytes:
//           0  name, 64 bytes, "\" separated, zero padded (63 characters at most)
//          64  u32 type hash       68  u32 stored (compressed) size
//          72  u32 packed size word: little-endian platforms realSize in bits 0-28 and
//              unknownFlag in 29-31; big-endian platforms realSize in bits 3-31, unknownFlag 0-2
//          76  u32 offset of the stored bytes
//   An optional 16-byte prefix starting "\0SFH" may stand before the header; stored offsets then
//   count from the header. Every field is in the platform's byte order.
//
// Not supported: what the "\0SFH" prefix describes (it is only skipped); the writer never
// writes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t kArcHeaderSize = 8;
inline constexpr std::size_t kArcHeaderSize3ds = 12;
inline constexpr std::size_t kArcEntrySize = 80;
inline constexpr std::size_t kArcNameFieldSize = 64;
inline constexpr std::size_t kSfhPrefixSize = 16;
inline constexpr std::uint32_t kHeaderBlockAlignment = 32768;
inline constexpr std::uint32_t kMaxRealSize = 0x1FFFFFFF;
inline constexpr int kMaxArcEntries = 50000;
inline constexpr std::uint32_t kWrittenUnknownFlag = 2;

enum class ArcByteOrder { little, big };

struct ArcMagic {
    bool recognised = false;
    ArcByteOrder order = ArcByteOrder::little;
    bool enciphered = false;
};

// Classifies the 4 magic bytes of a header.
ArcMagic ClassifyArcMagic(std::span<const std::uint8_t, 4> bytes);
bool IsSfhPrefix(std::span<const std::uint8_t, 4> bytes);

// The 4 magic bytes the writer puts first.
std::array<std::uint8_t, 4> ArcMagicBytes(bool big_endian, bool enciphered);

// Header length (where the table starts) for a platform.
std::size_t ArcHeaderSize(int platform);

// The block that holds header, table and zero fill; the first entry's bytes follow it.
std::uint32_t HeaderBlockSize(int platform, std::uint32_t entry_count);

struct ArcEntry {
    std::string Path;
    std::uint32_t filenameHash = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t flags = 0;  // the packed size word as stored
    std::uint32_t offset = 0;
    std::uint32_t unknownFlag = 0;
    std::uint32_t realSize = 0;
};

std::uint32_t PackSizeWord(std::uint32_t real_size, std::uint32_t unknown_flag, bool big_endian);

// One table record (80 bytes) in and out. The name ends at its first zero byte (at most 64).
ArcEntry DecodeArcEntry(std::span<const std::uint8_t, kArcEntrySize> record, bool big_endian);
// The name must hold at most 63 characters.
void EncodeArcEntry(const ArcEntry& entry, bool big_endian, std::span<std::uint8_t, kArcEntrySize> record);

// Header fields of a newly written archive (8 bytes, 12 on 3ds) into the start of block.
void EncodeArcHeader(int platform, bool enciphered, std::uint16_t version, std::uint16_t count,
                     std::span<std::uint8_t> block);
