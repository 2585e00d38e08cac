// GMD message tables: the layout shared by the reader (table to text) and the text parser (text
// to table).
//
// Every u32 of a table (header, variable pairs, offsets) is little-endian on pc and byte-reversed
// on every other platform, 3ds included. Texts and variable names are zero-terminated bytes,
// copied unchanged.
//
//   versions 0x10201 and 0x10302 (read and written), 48-byte header:
//     0 magic 0x444D47   4 version   8 language   12, 16 not read (written 0)
//     20 variable count  24 text count  28 size of the name block  32 size of the text block
//     36 name length (7)  40 "TextWeb\0"
//     then one (number, value) pair of u32 per variable, one name per variable, one text per line.
//   version 0x10202 (read only), 24-byte header:
//     0 magic  4 version  8 language  12, 16 not read  20 text count
//     then one u32 offset per text (0xFFFFFFFF: no text), 4 bytes not read, the text block.
//
// Not supported: writing version 0x10202; variables of a 0x10202 table (it has none).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::uint32_t kGmdMagic = 0x444D47;
inline constexpr std::uint32_t kGmdVersion10201 = 0x10201;
inline constexpr std::uint32_t kGmdVersion10202 = 0x10202;
inline constexpr std::uint32_t kGmdVersion10302 = 0x10302;

inline constexpr std::size_t kGmdHeaderSize = 48;
inline constexpr std::size_t kGmdShortHeaderSize = 24;
inline constexpr std::size_t kGmdPairSize = 8;
inline constexpr std::uint32_t kGmdNoText = 0xFFFFFFFF;

// Header fields by offset.
inline constexpr std::size_t kGmdVersionAt = 4;
inline constexpr std::size_t kGmdLanguageAt = 8;
inline constexpr std::size_t kGmdVariableCountAt = 20;
inline constexpr std::size_t kGmdTextCountAt = 24;
inline constexpr std::size_t kGmdShortTextCountAt = 20;
inline constexpr std::size_t kGmdNameBlockSizeAt = 28;
inline constexpr std::size_t kGmdTextBlockSizeAt = 32;
inline constexpr std::size_t kGmdTableNameLengthAt = 36;
inline constexpr std::size_t kGmdTableNameAt = 40;
inline constexpr std::string_view kGmdTableName{"TextWeb\0", 8};

// Languages by their number in the header; the text names them in these words.
inline constexpr std::array<std::string_view, 6> kGmdLanguageNames{"Japanese", "English", "French",
                                                                   "Spanish",  "German",  "Italian"};
inline constexpr std::uint32_t kGmdEnglish = 1;

inline bool IsWritableGmdVersion(std::uint32_t version) {
    return version == kGmdVersion10201 || version == kGmdVersion10302;
}
