// Bounds-checked reading of a resource's bytes in the byte order of its platform.
//
// A converter first asks Has() for every range it is about to read; the field readers below
// then read within it. Has() never overflows, whatever offsets and counts a damaged resource
// claims, so that checked reads never leave the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "arc_tool/byte_order.h"

class ResourceBytes {
  public:
    ResourceBytes(std::span<const std::uint8_t> bytes, bool big_endian) : bytes_(bytes), big_(big_endian) {}

    std::size_t Size() const { return bytes_.size(); }
    bool BigEndian() const { return big_; }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

    // True when count bytes starting at offset lie inside the resource.
    bool Has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    // True when count items of item_size bytes starting at offset lie inside the resource.
    bool HasItems(std::uint64_t offset, std::uint64_t count, std::uint64_t item_size) const {
        if (offset > bytes_.size()) return false;
        return item_size == 0 || count <= (bytes_.size() - offset) / item_size;
    }

    // Readers of fields whose range Has() has approved.
    std::uint8_t U8(std::size_t offset) const { return bytes_[offset]; }
    std::uint16_t U16(std::size_t offset) const { return byte_order::Load16(bytes_.data() + offset, big_); }
    std::uint32_t U32(std::size_t offset) const { return byte_order::Load32(bytes_.data() + offset, big_); }
    std::uint64_t U64(std::size_t offset) const {
        const std::uint64_t first = U32(offset), second = U32(offset + 4);
        return big_ ? (first << 32) | second : (second << 32) | first;
    }
    float F32(std::size_t offset) const {
        const std::uint32_t bits = U32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The zero-terminated text starting at offset; false when no zero byte ends it inside the
    // resource.
    bool CString(std::uint64_t offset, std::string_view& text) const {
        if (offset >= bytes_.size()) return false;
        const auto* start = bytes_.data() + offset;
        const void* end = std::memchr(start, 0, bytes_.size() - static_cast<std::size_t>(offset));
        if (end == nullptr) return false;
        text = std::string_view(reinterpret_cast<const char*>(start),
                                static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - start));
        return true;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    bool big_;
};
