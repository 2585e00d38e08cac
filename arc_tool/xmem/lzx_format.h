// Constants and tables of the LZX bitstream (the cabinet flavour: 32768-byte frames, 24-bit
// block sizes, an E8 translation header bit at the start of a stream).
//
// Main tree symbol of a match: 256 + position_slot * 8 + length_header, where length_header is
// min(length - 2, 7); a header of 7 is followed by a length tree symbol (length - 9).
// Formatted offsets: 0, 1, 2 name the repeated offsets R0, R1, R2; any other match distance d is
// stored as d + 2, split into a position slot and footer bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace xmem::lzx {

inline constexpr std::size_t frame_size = 32768;
inline constexpr unsigned min_match = 2;
inline constexpr unsigned max_match = 257;
inline constexpr unsigned num_chars = 256;
inline constexpr unsigned num_primary_lengths = 7;
inline constexpr unsigned length_tree_size = 249;
inline constexpr unsigned pretree_size = 20;
inline constexpr unsigned aligned_tree_size = 8;
inline constexpr unsigned max_code_length = 16;
inline constexpr unsigned num_repeated_offsets = 3;

enum class BlockType : std::uint8_t { verbatim = 1, aligned = 2, uncompressed = 3 };

inline constexpr unsigned min_window_bits = 15;
inline constexpr unsigned max_window_bits = 21;
inline constexpr unsigned max_position_slots = 50;
inline constexpr unsigned max_main_tree_size = num_chars + max_position_slots * 8;

// Footer (extra) bits of each position slot.
inline constexpr std::array<std::uint8_t, max_position_slots> footer_bits = [] {
    std::array<std::uint8_t, max_position_slots> bits{};
    for (unsigned slot = 0; slot < max_position_slots; ++slot) {
        bits[slot] = static_cast<std::uint8_t>(slot < 4 ? 0 : slot >= 36 ? 17 : (slot - 2) / 2);
    }
    return bits;
}();

// First formatted offset of each position slot.
inline constexpr std::array<std::uint32_t, max_position_slots> position_base = [] {
    std::array<std::uint32_t, max_position_slots> base{};
    for (unsigned slot = 1; slot < max_position_slots; ++slot) {
        base[slot] = base[slot - 1] + (std::uint32_t{1} << footer_bits[slot - 1]);
    }
    return base;
}();

// Position slots of a window: enough that the formatted offset window_size - 1 has a slot.
constexpr unsigned position_slots_for_window(unsigned window_bits) {
    return window_bits == 20 ? 42 : window_bits == 21 ? 50 : window_bits * 2;
}

constexpr unsigned main_tree_size_for_window(unsigned window_bits) {
    return num_chars + position_slots_for_window(window_bits) * 8;
}

// Position slot of a formatted offset (slot bases double every two slots up to slot 36).
constexpr unsigned position_slot_of(std::uint32_t formatted_offset) {
    if (formatted_offset < 4) return formatted_offset;
    if (formatted_offset >= position_base[36])
        return 36 + (formatted_offset - position_base[36]) / (1u << 17);
    unsigned high = 31 - static_cast<unsigned>(__builtin_clz(formatted_offset));
    return high * 2 + ((formatted_offset >> (high - 1)) & 1);
}

static_assert(position_base[29] + (1u << footer_bits[29]) == 0x8000);
static_assert(position_base[33] + (1u << footer_bits[33]) == 0x20000);
static_assert(position_base[49] + (1u << footer_bits[49]) == 0x200000);
static_assert(position_slot_of(4) == 4 && position_slot_of(5) == 4 && position_slot_of(6) == 5);
static_assert(position_slot_of(0x7FFF) == 29 && position_slot_of(0x1FFFF) == 33);
static_assert(position_slot_of(position_base[40]) == 40 && position_slot_of(position_base[40] - 1) == 39);

// Bytes that decode an E8 translation range: the last 10 bytes of a frame are never translated,
// and nothing after the first 32768 frames.
inline constexpr std::size_t e8_tail_bytes = 10;
inline constexpr std::size_t e8_max_frames = 32768;

}  // namespace xmem::lzx
