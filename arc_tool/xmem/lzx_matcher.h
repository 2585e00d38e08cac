// LZ77 parsing for the LZX encoder: hash chains over the window and one step of lazy evaluation,
// with the three repeated offsets of LZX taken into account when choosing between matches.
//
// The matcher works over the whole input at once; frames are parsed in order, and matches may
// reach back into earlier frames (up to the window) but never run past the end of the frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "arc_tool/xmem/lzx_format.h"

namespace xmem::lzx {

// A literal (length 0, value the byte) or a match (length 2..257, value the formatted offset:
// 0..2 for a repeated offset, distance + 2 otherwise).
struct Token {
    std::uint16_t length;
    std::uint32_t value;
};

using RepeatedOffsets = std::array<std::uint32_t, num_repeated_offsets>;

class Matcher {
  public:
    explicit Matcher(unsigned window_bits);

    void reset(std::span<const std::uint8_t> data);

    // Parses data[start, start + size), which must follow the previously parsed bytes, updating
    // the repeated offsets as a decoder will.
    void parse(std::size_t start, std::size_t size, RepeatedOffsets& repeated, std::vector<Token>& tokens);

  private:
    struct Candidate {
        std::uint32_t length = 0;
        std::uint32_t distance = 0;
        int repeated_index = -1;  // 0..2 when the distance is one of the repeated offsets
        int gain = 0;             // estimated bits saved against literals
    };

    Candidate find_match(std::size_t position, std::size_t end, const RepeatedOffsets& repeated,
                         unsigned max_chain) const;
    std::uint32_t match_length(std::size_t position, std::size_t earlier, std::size_t limit) const;
    void insert(std::size_t position);
    void insert_range(std::size_t from, std::size_t to);

    const std::uint32_t window_mask_;
    const std::uint32_t max_distance_;  // the largest distance a position slot of the window holds
    std::span<const std::uint8_t> data_;
    std::size_t inserted_ = 0;  // positions below this are in the hash chains
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> previous_;
};

// Formats the match at distance with the repeated offsets (moving them as a decoder will) and
// returns the formatted offset.
std::uint32_t format_offset(std::uint32_t distance, int repeated_index, RepeatedOffsets& repeated);

}  // namespace xmem::lzx
