// LZX frame decoder.
#include "arc_tool/xmem/lzx_decoder.h"

#include <algorithm>
#include <cstring>

namespace xmem::lzx {

namespace {

// Widths of the direct lookup tables handed to each tree's build call.
constexpr unsigned main_table_bits = 11;
constexpr unsigned length_table_bits = 9;
constexpr unsigned aligned_table_bits = 7;
constexpr unsigned pretree_table_bits = 8;
// The history keeps the window plus four frames of room, so make_room_for_frame only moves data
// once every few frames rather than before each one.
constexpr std::size_t history_spare_frames = 4;
constexpr std::size_t copy_slack = 16;  // match copies may write a few bytes past their end

std::uint32_t load_le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void store_le32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// history_ is window + 4 frames + 16 bytes. The constructor ends in reset, so a new decoder and a
// reset one start from the same state.
Decoder::Decoder(unsigned window_bits)
    : window_size_(std::size_t{1} << window_bits),
      main_tree_size_(main_tree_size_for_window(window_bits)),
      history_(window_size_ + history_spare_frames * frame_size + copy_slack) {
    reset();
}

// Code lengths are zeroed because read_lengths codes each length as a change from the previous
// block's, so a new stream must start from all zeros. Clearing header_read_ makes the next frame
// read the stream header again.
void Decoder::reset() {
    position_ = 0;
    stream_offset_ = 0;
    frames_done_ = 0;
    header_read_ = false;
    e8_file_size_ = 0;
    repeated_ = {1, 1, 1};
    block_type_ = BlockType::verbatim;
    block_remaining_ = 0;
    pad_byte_pending_ = false;
    main_lengths_.fill(0);
    length_lengths_.fill(0);
    aligned_lengths_.fill(0);
}

// When the next frame plus slack no longer fits, the last window_size_ bytes are moved to the
// front and decoding continues right after them. position_ then exceeds window + 3 frames, so the
// source of the move lies inside the buffer.
void Decoder::make_room_for_frame() {
    if (position_ + frame_size + copy_slack <= history_.size()) return;
    std::memmove(history_.data(), history_.data() + position_ - window_size_, window_size_);
    position_ = window_size_;
}

// Decodes one frame of output.size() bytes (1 to frame_size) from an input span holding that
// frame's compressed bytes. Blocks may span frames: block_remaining_, the trees and the repeated
// offsets carry over between calls.
bool Decoder::decode_frame(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
    if (output.empty() || output.size() > frame_size) return false;
    make_room_for_frame();
    BitReader reader(input);
    if (!header_read_ && !read_stream_header(reader)) return false;

    const std::size_t frame_start = position_;
    const std::size_t frame_end = position_ + output.size();
    while (position_ < frame_end) {
        if (block_remaining_ == 0 && !read_block_header(reader)) return false;
        // A run stops at the block end or the frame end, whichever comes first; the rest of the
        // block is decoded by the next call.
        std::size_t run_end = position_ + std::min(block_remaining_, frame_end - position_);
        std::size_t run_start = position_;
        bool ok = block_type_ == BlockType::uncompressed ? copy_uncompressed(reader, run_end)
                                                         : decode_compressed(reader, run_end);
        if (!ok || reader.overrun()) return false;
        block_remaining_ -= position_ - run_start;
        // The pad byte after an odd-sized uncompressed block is taken here only if this frame's
        // input still has bytes. Otherwise read_block_header takes it at the start of the next
        // block.
        if (block_type_ == BlockType::uncompressed && block_remaining_ == 0 && pad_byte_pending_ &&
            reader.bytes_left() != 0) {
            reader.take_bytes(1);  // the pad byte of an odd block, when it is stored in this frame
            pad_byte_pending_ = false;
        }
    }
    // Compressed frames end on a 16-bit boundary; an uncompressed block ends in byte mode and
    // needs no alignment.
    if (block_type_ != BlockType::uncompressed) reader.align_to_word();
    if (reader.overrun()) return false;

    // The frame is copied out before E8 translation, so the history keeps the untranslated bytes
    // that later matches refer to.
    std::memcpy(output.data(), history_.data() + frame_start, output.size());
    // Translation needs a nonzero size from the stream header and applies only to the first
    // e8_max_frames frames. The size test also keeps the limit computed in translate_e8 from going
    // below zero.
    if (e8_file_size_ != 0 && frames_done_ < e8_max_frames && output.size() > e8_tail_bytes)
        translate_e8(output);
    // Bytes produced so far; translate_e8 adds it to the index within the frame to get an
    // instruction's stream position.
    stream_offset_ += output.size();
    ++frames_done_;
    return true;
}

// One flag bit; when set, a 32-bit size follows as two 16-bit reads, high half first, since read
// takes at most 32 bits at a time but the halves keep each read small.
bool Decoder::read_stream_header(BitReader& reader) {
    if (reader.read(1) != 0) {
        std::uint32_t high = reader.read(16);
        e8_file_size_ = high << 16 | reader.read(16);
    }
    header_read_ = true;
    return !reader.overrun();
}

bool Decoder::read_block_header(BitReader& reader) {
    if (pad_byte_pending_) {
        reader.take_bytes(1);
        pad_byte_pending_ = false;
    }
    if (reader.overrun()) return false;  // also ends a run of empty blocks
    // A 3-bit type and a 24-bit size, read as 16 then 8 bits: high 0x0001 and low 0x00 give 256
    // bytes.
    unsigned type = reader.read(3);
    std::uint32_t size_high = reader.read(16);
    block_remaining_ = size_high << 8 | reader.read(8);

    switch (type) {
        // Aligned blocks read one 3-bit length per aligned symbol, then fall through to read the
        // same main and length trees as verbatim blocks.
        case static_cast<unsigned>(BlockType::aligned):
            for (auto& length : aligned_lengths_) length = static_cast<std::uint8_t>(reader.read(3));
            if (!aligned_tree_.build(aligned_lengths_, aligned_table_bits)) return false;
            [[fallthrough]];
        case static_cast<unsigned>(BlockType::verbatim): {
            block_type_ = static_cast<BlockType>(type);
            // The main tree's lengths come in two parts, literals first and then match symbols,
            // each with its own pretree. Its size depends on the window bits.
            std::span<std::uint8_t> main(main_lengths_.data(), main_tree_size_);
            if (!read_lengths(reader, main.first(num_chars)) ||
                !read_lengths(reader, main.subspan(num_chars)) || !read_lengths(reader, length_lengths_)) {
                return false;
            }
            return main_tree_.build(main, main_table_bits) &&
                   length_tree_.build(length_lengths_, length_table_bits) && !reader.overrun();
        }
        // After byte alignment, the repeated offsets are replaced by 32-bit little-endian values
        // stored in the block.
        case static_cast<unsigned>(BlockType::uncompressed): {
            block_type_ = BlockType::uncompressed;
            reader.align_for_bytes();
            auto stored = reader.take_bytes(4 * num_repeated_offsets);
            if (reader.overrun()) return false;
            for (unsigned i = 0; i < num_repeated_offsets; ++i)
                repeated_[i] = load_le32(stored.data() + 4 * i);
            // Odd-sized uncompressed blocks are followed by one pad byte, which is taken once the
            // block's bytes are used up.
            pad_byte_pending_ = (block_remaining_ & 1) != 0;
            return true;
        }
        default:
            return false;
    }
}

// Code lengths of one tree part: a pretree of 20 four-bit lengths, then pretree symbols that
// give each length as a change from the previous block's (modulo 17) or a run.
bool Decoder::read_lengths(BitReader& reader, std::span<std::uint8_t> lengths) {
    std::array<std::uint8_t, pretree_size> pretree_lengths{};
    // The pretree's own lengths are plain 4-bit values, not deltas.
    for (auto& length : pretree_lengths) length = static_cast<std::uint8_t>(reader.read(4));
    if (!pretree_.build(pretree_lengths, pretree_table_bits)) return false;

    std::size_t at = 0;
    while (at < lengths.size()) {
        std::uint32_t symbol = pretree_.decode(reader);
        std::size_t run = 1;
        std::uint8_t value = 0;
        // Symbol 17 fills 4 to 19 entries with zero and 18 fills 20 to 51 entries with zero.
        // Symbol 19 fills 4 or 5 entries with one value, computed as a delta from the first
        // entry's old length only.
        if (symbol == 17) {
            run = 4 + reader.read(4);
        } else if (symbol == 18) {
            run = 20 + reader.read(5);
        } else if (symbol == 19) {
            run = 4 + reader.read(1);
            std::uint32_t delta = pretree_.decode(reader);
            if (delta > 16) return false;
            value = static_cast<std::uint8_t>((lengths[at] + 17 - delta) % 17);
        } else if (symbol <= 16) {
            // A change modulo 17: old length 3 and symbol 5 give (3 + 17 - 5) % 17 = 15.
            value = static_cast<std::uint8_t>((lengths[at] + 17 - symbol) % 17);
        } else {
            return false;
        }
        // A run may not pass the end of this part; the two main-tree parts are read separately.
        if (run > lengths.size() - at) return false;
        std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(at), run, value);
        at += run;
        if (reader.overrun()) return false;
    }
    return true;
}

bool Decoder::decode_compressed(BitReader& reader, std::size_t end) {
    std::uint8_t* const window = history_.data();
    const bool aligned = block_type_ == BlockType::aligned;
    // Works on a local position and stores it in position_ only on success.
    std::size_t position = position_;
    while (position < end) {
        std::uint32_t symbol = main_tree_.decode(reader);
        if (symbol < num_chars) {
            window[position++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        if (symbol == HuffmanDecoder::invalid_symbol) return false;
        // Below num_chars a symbol is a literal. Above it, the low 3 bits are the length header
        // and the rest the position slot; a full header takes its extra length from the length
        // tree.
        symbol -= num_chars;
        std::size_t length = symbol & 7;
        if (length == num_primary_lengths) {
            std::uint32_t extra = length_tree_.decode(reader);
            if (extra == HuffmanDecoder::invalid_symbol) return false;
            length += extra;
        }
        length += min_match;

        unsigned slot = symbol >> 3;
        std::uint32_t distance;
        if (slot >= num_repeated_offsets) {
            unsigned bits = footer_bits[slot];
            std::uint32_t footer = 0;
            reader.refill();
            // In aligned blocks, footers of 3 or more bits take their upper bits verbatim and the
            // low 3 from the aligned tree. Verbatim blocks take every footer bit directly.
            if (aligned && bits >= 3) {
                footer = reader.peek(bits - 3) << 3;
                reader.skip(bits - 3);
                std::uint32_t low = aligned_tree_.decode(reader);
                if (low == HuffmanDecoder::invalid_symbol) return false;
                footer |= low;
            } else {
                footer = reader.peek(bits);
                reader.skip(bits);
            }
            // A new distance pushes the three repeated offsets down one place and drops the
            // oldest.
            distance = position_base[slot] - 2 + footer;
            repeated_[2] = repeated_[1];
            repeated_[1] = repeated_[0];
            repeated_[0] = distance;
        } else {
            // A repeated slot swaps the chosen offset to the front; slot 0 stays where it is.
            std::swap(repeated_[0], repeated_[slot]);
            distance = repeated_[0];
        }

        // Valid history always starts at the front of the buffer.
        if (distance == 0 || distance > position || distance > window_size_ || length > end - position) {
            return false;
        }
        const std::uint8_t* from = window + position - distance;
        std::uint8_t* to = window + position;
        position += length;
        // With distance 8 or more, each 8-byte chunk reads only bytes already written, but the
        // last chunk can write up to 7 bytes past the match, which copy_slack covers. Shorter
        // distances copy byte by byte so that overlapping repeats propagate.
        if (distance >= 8) {
            for (std::size_t i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
        } else {
            for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
        }
    }
    position_ = position;
    return true;
}

bool Decoder::copy_uncompressed(BitReader& reader, std::size_t end) {
    // A short input leaves the reader overrun and the copy is refused.
    auto bytes = reader.take_bytes(end - position_);
    if (reader.overrun()) return false;
    std::memcpy(history_.data() + position_, bytes.data(), bytes.size());
    position_ = end;
    return true;
}

// E8 translation: x86 CALL instructions (E8 and a 32-bit little-endian operand) were stored with
// absolute targets; turn them back into offsets relative to the instruction.
void Decoder::translate_e8(std::span<std::uint8_t> output) const {
    // The stored size is read as a signed 32-bit value.
    const std::int64_t file_size = static_cast<std::int32_t>(e8_file_size_);
    // Stops e8_tail_bytes before the end, so the 4-byte operand is always inside the frame.
    const std::size_t limit = output.size() - e8_tail_bytes;
    for (std::size_t i = 0; i < limit;) {
        if (output[i] != 0xE8) {
            ++i;
            continue;
        }
        const auto current = static_cast<std::int64_t>(stream_offset_ + i);
        const std::int64_t absolute = static_cast<std::int32_t>(load_le32(&output[i + 1]));
        // Only targets in [-current, file_size) are changed. With current 100, absolute 300
        // becomes 200; with file size 1000, absolute -50 becomes 950.
        if (absolute >= -current && absolute < file_size) {
            std::int64_t relative = absolute >= 0 ? absolute - current : absolute + file_size;
            store_le32(&output[i + 1], static_cast<std::uint32_t>(relative));
        }
        // The operand is skipped after every E8, translated or not.
        i += 5;
    }
}

}  // namespace xmem::lzx
