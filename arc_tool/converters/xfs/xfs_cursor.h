// Reading the little-endian fields of an XFS file in order, each read checked against the end of
// the resource first. A read that would leave the resource fails and leaves the cursor where it
// was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "arc_tool/converters/resource_bytes.h"

class XfsCursor {
  public:
    XfsCursor(std::span<const std::uint8_t> data, bool wide) : bytes_(data, false), wide_(wide) {}

    std::size_t Position() const { return position_; }
    std::size_t Size() const { return bytes_.Size(); }
    bool Wide() const { return wide_; }
    // Moves to an offset inside the resource or just past its end; false for any other.
    bool Seek(std::uint64_t offset) {
        if (!bytes_.Has(offset, 0)) return false;
        position_ = static_cast<std::size_t>(offset);
        return true;
    }

    bool U8(std::uint8_t& value) { return Read(1, value); }
    bool U16(std::uint16_t& value) { return Read(2, value); }
    bool U32(std::uint32_t& value) { return Read(4, value); }
    bool U64(std::uint64_t& value) { return Read(8, value); }
    // A field that the wide layout stores in 8 bytes (low half first), the narrow one in 4.
    bool ReadXfsOffset(std::uint64_t& value) {
        if (wide_) return U64(value);
        std::uint32_t narrow = 0;
        if (!U32(narrow)) return false;
        value = narrow;
        return true;
    }
    // The low half of a wide field, or a narrow field.
    bool WideField(std::uint32_t& value) {
        std::uint64_t whole = 0;
        if (!ReadXfsOffset(whole)) return false;
        value = static_cast<std::uint32_t>(whole);
        return true;
    }
    bool Skip(std::size_t count) {
        if (!bytes_.Has(position_, count)) return false;
        position_ += count;
        return true;
    }
    // The zero-terminated text at the cursor; the cursor moves past its zero byte.
    bool CString(std::string_view& text) {
        if (!bytes_.CString(position_, text)) return false;
        position_ += text.size() + 1;
        return true;
    }
    const ResourceBytes& Bytes() const { return bytes_; }

  private:
    template <typename T>
    bool Read(std::size_t count, T& value) {
        if (!bytes_.Has(position_, count)) return false;
        std::uint64_t result = 0;
        for (std::size_t i = 0; i < count; ++i) result |= std::uint64_t{bytes_.U8(position_ + i)} << (8 * i);
        value = static_cast<T>(result);
        position_ += count;
        return true;
    }

    ResourceBytes bytes_;
    bool wide_;
    std::size_t position_ = 0;
};
