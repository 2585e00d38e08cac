// CRC-32/ISO-HDLC (reflected polynomial 0xEDB88320, initial value and final XOR all ones), eight
// bytes per step with eight lookup tables ("slicing by 8"), and the type hash built on it.
#include "arc_tool/type_hash.h"

#include <array>
#include <cstdio>

namespace {

using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[0] is the classic bytewise table; tables[k][b] is the CRC of byte b followed by k zero bytes.
constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        tables[0][b] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::uint32_t b = 0; b < 256; ++b) {
            const std::uint32_t prev = tables[k - 1][b];
            tables[k][b] = (prev >> 8) ^ tables[0][prev & 0xFF];
        }
    return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

static_assert(kCrcTables[0][1] == 0x77073096u && kCrcTables[0][255] == 0x2D02EF8Du);

inline std::uint32_t Le32(const std::uint8_t* b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

}  // namespace

void Crc32Update(std::size_t length, const std::uint8_t* bytes, std::uint32_t* crc) {
    const auto& t = kCrcTables;
    std::uint32_t c = ~*crc;
    for (; length >= 8; length -= 8, bytes += 8) {
        const std::uint32_t lo = Le32(bytes) ^ c;
        const std::uint32_t hi = Le32(bytes + 4);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; length > 0; --length, ++bytes) c = (c >> 8) ^ t[0][(c ^ *bytes) & 0xFF];
    *crc = ~c;
}

std::uint32_t Crc32OfString(std::string_view text) {
    std::uint32_t crc = 0;
    Crc32Update(text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &crc);
    return crc;
}

std::uint32_t TypeHashOfClassName(std::string_view class_name) {
    return (Crc32OfString(class_name) ^ 0xFFFFFFFFu) & 0x7FFFFFFFu;
}

std::string HashText(std::uint32_t hash) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hash));
    return text;
}
