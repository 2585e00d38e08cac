// Bit reading and writing in LZX order: the stream is a sequence of 16-bit little-endian words,
// and bits are taken from each word most significant bit first.
//
// The reader never touches a byte outside the span it was given: past the end it feeds zero bits
// and remembers that it did, so a decoder checks overrun() at its checkpoints instead of testing
// every bit it takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace xmem::lzx {

class BitReader {
  public:
    BitReader() = default;
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}

    // Makes at least 32 bits available in the buffer.
    void refill() {
        while (count_ <= 48) {
            std::uint64_t word = 0;
            if (position_ + 1 < data_.size()) {
                word = static_cast<std::uint64_t>(data_[position_]) |
                       static_cast<std::uint64_t>(data_[position_ + 1]) << 8;
            } else if (position_ < data_.size()) {
                word = data_[position_];  // odd trailing byte; its partner is missing
            }
            position_ += 2;
            buffer_ |= word << (48 - count_);
            count_ += 16;
        }
    }

    // The next n bits (n <= 32) without taking them; call refill() first.
    std::uint32_t peek(unsigned n) const {
        return n == 0 ? 0 : static_cast<std::uint32_t>(buffer_ >> (64 - n));
    }
    void skip(unsigned n) {
        buffer_ <<= n;
        count_ -= n;
    }
    std::uint32_t read(unsigned n) {
        refill();
        std::uint32_t value = peek(n);
        skip(n);
        return value;
    }

    // Bits taken so far, counted from the start of the span.
    std::size_t bit_position() const { return position_ * 8 - count_; }
    // True once a bit beyond the end of the span was taken.
    bool overrun() const { return bit_position() > data_.size() * 8; }

    // Start of an uncompressed block: drops the rest of the current 16-bit word, or a whole word
    // when the position is on a word boundary, and continues with single bytes.
    void align_for_bytes() { seek_byte((bit_position() / 16) * 2 + 2); }
    // End of a frame: skips to the next 16-bit boundary.
    void align_to_word() { seek_byte((bit_position() + 15) / 16 * 2); }

    std::size_t byte_position() const { return bit_position() / 8; }
    std::size_t bytes_left() const {
        std::size_t at = byte_position();
        return at < data_.size() ? data_.size() - at : 0;
    }
    // Byte-wise reading for uncompressed blocks (only when the position is on a byte boundary).
    std::span<const std::uint8_t> take_bytes(std::size_t n) {
        std::size_t at = byte_position();
        if (at > data_.size() || n > data_.size() - at) {
            seek_byte(data_.size() + 1);  // leaves the reader overrun
            return {};
        }
        seek_byte(at + n);
        return data_.subspan(at, n);
    }
    void seek_byte(std::size_t byte) {
        position_ = byte;
        buffer_ = 0;
        count_ = 0;
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;  // next byte to load into the buffer (may pass the end)
    std::uint64_t buffer_ = 0;  // left-aligned
    unsigned count_ = 0;
};

class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // Appends the low n bits of value (n <= 32), most significant first.
    void write(std::uint32_t value, unsigned n) {
        if (n == 0) return;
        buffer_ = (buffer_ << n) | (value & ((std::uint64_t{1} << n) - 1));
        count_ += n;
        while (count_ >= 16) {
            count_ -= 16;
            auto word = static_cast<std::uint16_t>(buffer_ >> count_);
            out_.push_back(static_cast<std::uint8_t>(word));
            out_.push_back(static_cast<std::uint8_t>(word >> 8));
        }
    }

    // Pads with zero bits to the next 16-bit boundary.
    void align_to_word() {
        if (count_ != 0) write(0, 16 - count_);
    }
    // Padding before the bytes of an uncompressed block: 1 to 16 zero bits.
    void align_for_bytes() { write(0, 16 - count_); }
    // Raw bytes; only on a 16-bit boundary.
    void write_bytes(std::span<const std::uint8_t> bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }
    void write_u32_le(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    std::size_t bit_count() const { return out_.size() * 8 + count_; }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

}  // namespace xmem::lzx
