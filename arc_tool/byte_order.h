// Little helpers that read and write multi-byte fields in a chosen byte order.
// pc and 3ds archives are little-endian, xbox and ps3 archives big-endian.
#pragma once

#include <cstdint>

namespace byte_order {

// Each loader reads p[0] upward, so p needs 2 or 4 readable bytes. Example: the bytes 0x34 0x12
// give 0x1234 little-endian and 0x3412 big-endian.
inline std::uint16_t LoadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint16_t LoadBe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    // Each byte is widened to uint32_t before shifting, so p[3] << 24 never shifts into the sign
    // bit of a promoted int.
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}
inline std::uint32_t LoadBe32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}
// Each store keeps the low byte of a shifted value through the cast, so writes mirror the loads
// byte for byte.
inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void StoreBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// These wrappers choose the byte order with the flag, so one call site serves both archive orders.
inline std::uint16_t Load16(const std::uint8_t* p, bool big_endian) {
    return big_endian ? LoadBe16(p) : LoadLe16(p);
}
inline std::uint32_t Load32(const std::uint8_t* p, bool big_endian) {
    return big_endian ? LoadBe32(p) : LoadLe32(p);
}
inline void Store16(std::uint8_t* p, std::uint16_t v, bool big_endian) {
    // Both branches of the ternary are void, which the language allows, so it works as an if/else.
    big_endian ? StoreBe16(p, v) : StoreLe16(p, v);
}
inline void Store32(std::uint8_t* p, std::uint32_t v, bool big_endian) {
    big_endian ? StoreBe32(p, v) : StoreLe32(p, v);
}

}  // namespace byte_order
