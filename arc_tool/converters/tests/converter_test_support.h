// Helpers for the converter tests: resources laid out byte by byte, little-endian, and texts
// written line by line.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A growing little-endian byte buffer, written at fixed offsets or appended to.
class LeBytes {
  public:
    explicit LeBytes(std::size_t size = 0) : bytes_(size, 0) {}

    LeBytes& Put8(std::size_t at, std::uint8_t v) { return Put(at, v, 1); }
    LeBytes& Put16(std::size_t at, std::uint16_t v) { return Put(at, v, 2); }
    LeBytes& Put32(std::size_t at, std::uint32_t v) { return Put(at, v, 4); }
    LeBytes& Put64(std::size_t at, std::uint64_t v) { return Put(at, v, 8); }
    // The float's bit pattern is copied, not converted, then stored like any 32-bit value.
    LeBytes& PutF32(std::size_t at, float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Put32(at, bits);
    }
    // Grows first so that at + list.size() bytes exist, then writes the list in order.
    LeBytes& PutBytes(std::size_t at, std::initializer_list<std::uint8_t> list) {
        Grow(at + list.size());
        for (std::uint8_t b : list) bytes_[at++] = b;
        return *this;
    }

    // Each Add writes at the current end, which Put then grows by the value's width.
    LeBytes& Add8(std::uint8_t v) { return Put8(bytes_.size(), v); }
    LeBytes& Add32(std::uint32_t v) { return Put32(bytes_.size(), v); }
    LeBytes& AddF32(float v) { return PutF32(bytes_.size(), v); }
    // Ends the text with a zero byte, as a zero-terminated string in a resource.
    LeBytes& AddText(std::string_view text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        return *this;
    }
    LeBytes& Append(const std::vector<std::uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }

    const std::vector<std::uint8_t>& Get() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }

  private:
    // Only enlarges, zero-filling; writes inside the buffer keep its size.
    void Grow(std::size_t end) {
        if (bytes_.size() < end) bytes_.resize(end, 0);
    }
    // Byte i gets bits 8i to 8i+7, low byte first: Put16(0, 0x1234) stores 34 12.
    LeBytes& Put(std::size_t at, std::uint64_t v, int width) {
        Grow(at + static_cast<std::size_t>(width));
        for (int i = 0; i < width; ++i)
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        return *this;
    }

    std::vector<std::uint8_t> bytes_;
};

// The lines joined, each ended by "\r\n".
inline std::string CrLfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    // Every line, the last included, gets CR LF; no lines give an empty text.
    for (std::string_view line : lines) text.append(line).append("\r\n");
    return text;
}

// The view points into bytes, so it lasts only while that vector is unchanged.
inline std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
