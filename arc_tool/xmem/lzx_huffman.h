// Canonical Huffman codes of LZX: codes are handed out in order of length, and within one
// length in order of symbol, counting upwards from zero; bits go out most significant first.
// A tree must be complete (its codes fill the whole code space) unless all lengths are zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "arc_tool/xmem/lzx_bit_io.h"
#include "arc_tool/xmem/lzx_format.h"

namespace xmem::lzx {

// Table-driven decoding: codes up to table_bits long resolve with one look-up, longer ones walk
// the per-length code ranges.
class HuffmanDecoder {
  public:
    static constexpr std::uint32_t invalid_symbol = 0xFFFF;

    // Builds the decoder from code lengths (each at most 16). Returns false for lengths that do
    // not form a complete code; all-zero lengths give an empty decoder, whose every decode fails.
    bool build(std::span<const std::uint8_t> lengths, unsigned table_bits);

    // The next symbol, or invalid_symbol when the bits match no code.
    std::uint32_t decode(BitReader& reader) const {
        reader.refill();
        std::uint32_t entry = table_[reader.peek(table_bits_)];
        if (entry != 0) {
            reader.skip(entry & 0xFF);
            return entry >> 8;
        }
        return decode_long(reader);
    }

    bool empty() const { return empty_; }

  private:
    std::uint32_t decode_long(BitReader& reader) const;

    unsigned table_bits_ = 1;
    bool empty_ = true;
    std::vector<std::uint32_t> table_;  // symbol << 8 | length; 0 for codes longer than table_bits
    std::array<std::uint32_t, max_code_length + 1> first_code_{};
    std::array<std::uint16_t, max_code_length + 1> count_{};
    std::array<std::uint16_t, max_code_length + 1> first_index_{};
    std::vector<std::uint16_t> sorted_symbols_;
};

// Code lengths from symbol frequencies, limited to max_length bits. Unused symbols get length 0.
// With complete set, a tree with fewer than two used symbols gets dummy partners so that its
// code stays complete (decoders reject incomplete trees); without it, an unused tree stays empty.
void build_code_lengths(std::span<const std::uint32_t> frequencies, unsigned max_length, bool complete,
                        std::span<std::uint8_t> lengths);

// Canonical codes for the lengths.
void assign_codes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes);

}  // namespace xmem::lzx
