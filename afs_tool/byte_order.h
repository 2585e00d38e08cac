// Little-endian fields of the IBIS and AFS tables, read and written byte by byte so that the
// code means the same on every host.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace afs {

// The four bytes from index on as an unsigned little-endian value. The caller has checked that
// index + 4 <= bytes.size().
inline std::uint32_t read_u32_le(std::span<const std::uint8_t> bytes, std::size_t index) {
    assert(index <= bytes.size() && bytes.size() - index >= 4);
    return static_cast<std::uint32_t>(bytes[index]) | static_cast<std::uint32_t>(bytes[index + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[index + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[index + 3]) << 24;
}

// Stores value little-endian at index; the caller has checked that index + 4 <= bytes.size().
inline void write_u32_le(std::span<std::uint8_t> bytes, std::size_t index, std::uint32_t value) {
    assert(index <= bytes.size() && bytes.size() - index >= 4);
    bytes[index] = static_cast<std::uint8_t>(value);
    bytes[index + 1] = static_cast<std::uint8_t>(value >> 8);
    bytes[index + 2] = static_cast<std::uint8_t>(value >> 16);
    bytes[index + 3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace afs
