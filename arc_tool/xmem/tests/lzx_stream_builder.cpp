// Test-only LZX stream writer.
#include "lzx_stream_builder.h"

#include <algorithm>
#include <stdexcept>

#include "arc_tool/xmem/lzx_huffman.h"

namespace xmem::test {

namespace {

using namespace xmem::lzx;

struct Code {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint16_t> codes;
};

Code make_code(const std::vector<std::uint32_t>& frequencies, unsigned max_length, bool complete) {
    // Both vectors are sized to the frequency count before the lengths and codes are filled in.
    Code code{std::vector<std::uint8_t>(frequencies.size()), std::vector<std::uint16_t>(frequencies.size())};
    build_code_lengths(frequencies, max_length, complete, code.lengths);
    assign_codes(code.lengths, code.codes);
    return code;
}

// Pretree coding with zero runs (17, 18), same-length runs (19) and single deltas.
void write_tree(BitWriter& writer, std::vector<std::uint8_t>& previous,
                std::span<const std::uint8_t> current) {
    struct Item {
        unsigned symbol, extra, extra_bits;
    };
    std::vector<Item> items;
    for (std::size_t at = 0; at < current.size();) {
        std::size_t run = 1;
        while (at + run < current.size() && current[at + run] == current[at]) ++run;
        // The delta is (previous − current) mod 17. For example, previous 3 and current 5 give (3
        // + 17 − 5) % 17 = 15, and equal lengths give 0.
        auto delta = [&](std::size_t i) { return (previous[i] + 17u - current[i]) % 17u; };
        // Symbol 18 codes 20 to 51 zeros in 5 extra bits (run − 20 is 0 to 31). Longer runs go on
        // in the next iteration.
        if (current[at] == 0 && run >= 20) {
            run = std::min<std::size_t>(run, 51);
            items.push_back({18, static_cast<unsigned>(run - 20), 5});
        } else if (current[at] == 0 && run >= 4) {
            run = std::min<std::size_t>(run, 19);
            items.push_back({17, static_cast<unsigned>(run - 4), 4});
        } else if (run >= 4) {
            run = std::min<std::size_t>(run, 5);
            items.push_back({19, static_cast<unsigned>(run - 4), 1});
            items.push_back({delta(at), 0, 0});
        } else {
            // Runs of two or three still go out one delta at a time.
            run = 1;
            items.push_back({delta(at), 0, 0});
        }
        at += run;
    }
    std::vector<std::uint32_t> frequencies(pretree_size);
    for (const Item& item : items) ++frequencies[item.symbol];
    // The limit of 15 keeps each pretree length within the 4 bits written for it on the next line.
    Code pretree = make_code(frequencies, 15, true);
    for (std::uint8_t length : pretree.lengths) writer.write(length, 4);
    for (const Item& item : items) {
        writer.write(pretree.codes[item.symbol], pretree.lengths[item.symbol]);
        writer.write(item.extra, item.extra_bits);
    }
    // The next tree written through this previous vector is coded as deltas against these lengths.
    // previous must hold at least current.size() entries.
    std::copy(current.begin(), current.end(), previous.begin());
}

}  // namespace

// The previous lengths start at zero, sized to the main and length trees. writer_ is declared
// after current_, so it binds to a buffer that is already constructed.
LzxStreamBuilder::LzxStreamBuilder(unsigned window_bits, std::uint32_t e8_file_size)
    : window_bits_(window_bits),
      e8_file_size_(e8_file_size),
      previous_main_(main_tree_size_for_window(window_bits)),
      previous_length_(length_tree_size),
      writer_(current_) {}

// Writes the stream header only once, before the first block: one flag bit, then, if the E8 file
// size is nonzero, its high and low 16-bit halves.
void LzxStreamBuilder::start_bits() {
    if (header_written_) return;
    header_written_ = true;
    writer_.write(e8_file_size_ != 0, 1);
    if (e8_file_size_ != 0) {
        writer_.write(e8_file_size_ >> 16, 16);
        writer_.write(e8_file_size_ & 0xFFFF, 16);
    }
}

// Works in two passes. The first counts frequencies and the block size and builds the three trees.
// The second writes the tokens, ending a frame at each frame_break, so one block can span several
// frames.
void LzxStreamBuilder::compressed_block(BlockType type, const std::vector<Token>& tokens) {
    start_bits();
    byte_mode_ = false;
    const unsigned main_size = main_tree_size_for_window(window_bits_);
    std::vector<std::uint32_t> main_frequencies(main_size), length_frequencies(length_tree_size),
        aligned_frequencies(aligned_tree_size);
    std::size_t block_size = 0;
    // Each position slot takes 8 consecutive main symbols after the literals. Lengths of min_match
    // + num_primary_lengths and above share the last one and send the remainder through the length
    // tree.
    auto main_symbol = [](const Token& token) {
        unsigned slot = position_slot_of(token.value);
        return num_chars + slot * 8 + std::min(token.length - min_match, num_primary_lengths);
    };
    for (const Token& token : tokens) {
        if (token.length == frame_break.length) continue;
        // A length of 0 marks a literal whose value is the byte itself.
        if (token.length == 0) {
            ++main_frequencies[token.value];
            ++block_size;
            continue;
        }
        block_size += token.length;
        ++main_frequencies[main_symbol(token)];
        if (token.length >= min_match + num_primary_lengths) {
            ++length_frequencies[token.length - min_match - num_primary_lengths];
        }
        unsigned slot = position_slot_of(token.value);
        // Aligned frequencies are counted for every block type, but they are written only for
        // aligned blocks.
        if (footer_bits[slot] >= 3) ++aligned_frequencies[(token.value - position_base[slot]) & 7];
    }
    Code main = make_code(main_frequencies, 16, true);
    // The length tree is not forced complete, so it stays all zeros when no match is long enough
    // to need it.
    Code length = make_code(length_frequencies, 16, false);
    Code aligned = make_code(aligned_frequencies, 7, true);

    writer_.write(static_cast<unsigned>(type), 3);
    // The block size goes out as 24 bits: the high 16, then the low 8. For example, 70000 gives
    // 0x0111, then 0x70.
    writer_.write(static_cast<std::uint32_t>(block_size >> 8), 16);
    writer_.write(static_cast<std::uint32_t>(block_size & 0xFF), 8);
    if (type == BlockType::aligned) {
        for (std::uint8_t l : aligned.lengths) writer_.write(l, 3);
    }
    std::vector<std::uint8_t> first(previous_main_.begin(), previous_main_.begin() + num_chars);
    std::vector<std::uint8_t> rest(previous_main_.begin() + num_chars, previous_main_.end());
    write_tree(writer_, first, std::span(main.lengths).first(num_chars));
    write_tree(writer_, rest, std::span(main.lengths).subspan(num_chars));
    write_tree(writer_, previous_length_, length.lengths);
    previous_main_ = main.lengths;

    for (const Token& token : tokens) {
        if (token.length == frame_break.length) {
            end_frame();
            continue;
        }
        if (token.length == 0) {
            writer_.write(main.codes[token.value], main.lengths[token.value]);
            ++decoded_in_frame_;
            continue;
        }
        unsigned symbol = main_symbol(token);
        writer_.write(main.codes[symbol], main.lengths[symbol]);
        if (token.length >= min_match + num_primary_lengths) {
            unsigned l = token.length - min_match - num_primary_lengths;
            writer_.write(length.codes[l], length.lengths[l]);
        }
        unsigned slot = position_slot_of(token.value);
        unsigned bits = footer_bits[slot];
        std::uint32_t footer = token.value - position_base[slot];
        // Aligned blocks send the footer bits above the lowest 3 raw, and the lowest 3 through the
        // aligned tree.
        if (type == BlockType::aligned && bits >= 3) {
            writer_.write(footer >> 3, bits - 3);
            writer_.write(aligned.codes[footer & 7], aligned.lengths[footer & 7]);
        } else {
            writer_.write(footer, bits);
        }
        decoded_in_frame_ += token.length;
    }
}

// After the header, the block is aligned for bytes and the repeated offsets are written as
// little-endian 32-bit values. Byte mode then stays set until the next compressed block, so
// end_frame adds no word padding.
void LzxStreamBuilder::uncompressed_block(std::span<const std::uint8_t> bytes,
                                          const RepeatedOffsets& repeated, std::size_t split) {
    start_bits();
    writer_.write(static_cast<unsigned>(BlockType::uncompressed), 3);
    writer_.write(static_cast<std::uint32_t>(bytes.size() >> 8), 16);
    writer_.write(static_cast<std::uint32_t>(bytes.size() & 0xFF), 8);
    writer_.align_for_bytes();
    for (std::uint32_t r : repeated) writer_.write_u32_le(r);
    byte_mode_ = true;
    if (split != 0) {
        writer_.write_bytes(bytes.first(split));
        decoded_in_frame_ += split;
        end_frame();
        bytes = bytes.subspan(split);
    }
    writer_.write_bytes(bytes);
    // Pads the block to an even length. For example, 5 bytes split after 2 gives 2 + 3 = 5, so one
    // zero byte is added.
    if ((split + bytes.size()) & 1) writer_.write_bytes(std::vector<std::uint8_t>{0});
    decoded_in_frame_ += bytes.size();
}

// The frame keeps its stored bytes and its decoded count, and both are reset for the next frame.
void LzxStreamBuilder::end_frame() {
    if (!byte_mode_) writer_.align_to_word();
    frames_.push_back({current_, decoded_in_frame_});
    current_.clear();
    decoded_in_frame_ = 0;
}

// Frames before the last must each decode to frame_size bytes and get a 2-byte stored-size head.
// The last frame's head adds 0xFF and its 16-bit decoded size. All sizes are big-endian.
std::vector<std::uint8_t> LzxStreamBuilder::framed() const {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const Frame& frame = frames_[i];
        if (i + 1 == frames_.size()) {
            out.push_back(0xFF);
            out.push_back(static_cast<std::uint8_t>(frame.size >> 8));
            out.push_back(static_cast<std::uint8_t>(frame.size));
        } else if (frame.size != frame_size) {
            throw std::logic_error("a frame before the last must decode to 32768 bytes");
        }
        out.push_back(static_cast<std::uint8_t>(frame.stored.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(frame.stored.size()));
        out.insert(out.end(), frame.stored.begin(), frame.stored.end());
    }
    out.insert(out.end(), 5, 0);
    return out;
}

}  // namespace xmem::test
