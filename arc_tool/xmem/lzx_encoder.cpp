// LZX block planning and writing: statistics per frame, trees per block, pretree coding of the
// code lengths, and the choice between verbatim, aligned-offset and uncompressed blocks.
#include "arc_tool/xmem/lzx_encoder.h"

#include <algorithm>
#include <memory>

#include "arc_tool/xmem/lzx_huffman.h"

namespace xmem::lzx {

namespace {

constexpr unsigned max_pretree_length = 15;  // pretree lengths are stored in 4 bits
constexpr unsigned max_aligned_length = 7;   // aligned tree lengths are stored in 3 bits
// Number of low footer bits that an aligned block codes with the aligned tree instead of sending
// them as they are.
constexpr unsigned aligned_bits = 3;
// A 3-bit block type followed by the 24-bit block size, which the writers send as 16 high bits and
// then 8 low bits.
constexpr unsigned block_header_bits = 3 + 24;
constexpr std::size_t uncompressed_head_bytes = 4 + 4 * num_repeated_offsets;  // padded header, R0-R2

// One pretree symbol with the extra bits that follow it.
struct PretreeItem {
    std::uint8_t symbol;
    std::uint8_t extra_bit_count;
    std::uint8_t extra;
};

// Symbol for one length, counted downwards modulo 17 from the previous length: previous 0 and
// current 7 give (0 + 17 - 7) % 17 = 10, and an unchanged length gives 0.
std::uint8_t length_delta(std::uint8_t previous, std::uint8_t current) {
    return static_cast<std::uint8_t>((previous + 17 - current) % 17);
}

// Pretree coding of one tree part: changes against the previous lengths, with runs of zeros
// (symbols 17 and 18) and runs of one length (symbol 19).
std::vector<PretreeItem> pretree_items(std::span<const std::uint8_t> previous,
                                       std::span<const std::uint8_t> current) {
    std::vector<PretreeItem> items;
    for (std::size_t at = 0; at < current.size();) {
        // run counts the consecutive lengths equal to current[at], including current[at] itself.
        std::size_t run = 1;
        while (at + run < current.size() && current[at + run] == current[at]) ++run;
        // A zero run of 20 or more is capped at 51, the most that 5 extra bits can hold (20 + 31);
        // the rest is coded on later turns of the loop. For example, 60 zeros give symbol 18 with
        // extra 31, then symbol 17 with extra 5.
        if (current[at] == 0 && run >= 20) {
            run = std::min<std::size_t>(run, 51);
            items.push_back({18, 5, static_cast<std::uint8_t>(run - 20)});
        } else if (current[at] == 0 && run >= 4) {
            items.push_back({17, 4, static_cast<std::uint8_t>(run - 4)});
        } else if (run >= 4 && previous[at] != current[at]) {
            run = std::min<std::size_t>(run, 5);
            items.push_back({19, 1, static_cast<std::uint8_t>(run - 4)});
            items.push_back({length_delta(previous[at], current[at]), 0, 0});
        } else {
            // Short runs, and longer runs that the cases above do not take, move on by a single
            // length, so a run of 6 equal lengths becomes a symbol 19 covering 5, then a plain
            // symbol.
            run = 1;
            items.push_back({length_delta(previous[at], current[at]), 0, 0});
        }
        at += run;
    }
    return items;
}

// Bits of one tree part; writes them too when a writer is given.
std::uint64_t code_tree(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current,
                        BitWriter* writer) {
    // The same path serves for cost and for output, so the estimate that design_block makes equals
    // the bits that write_compressed_frame later emits.
    std::vector<PretreeItem> items = pretree_items(previous, current);
    std::array<std::uint32_t, pretree_size> frequencies{};
    for (const PretreeItem& item : items) ++frequencies[item.symbol];
    std::array<std::uint8_t, pretree_size> lengths{};
    build_code_lengths(frequencies, max_pretree_length, true, lengths);
    // All 20 pretree lengths are sent first, at 4 bits each, whether or not their symbols are
    // used.
    std::uint64_t bits = pretree_size * 4;
    for (const PretreeItem& item : items) bits += lengths[item.symbol] + item.extra_bit_count;
    if (writer != nullptr) {
        std::array<std::uint16_t, pretree_size> codes{};
        assign_codes(lengths, codes);
        for (std::uint8_t length : lengths) writer->write(length, 4);
        for (const PretreeItem& item : items) {
            writer->write(codes[item.symbol], lengths[item.symbol]);
            writer->write(item.extra, item.extra_bit_count);
        }
    }
    return bits;
}

// Only the first lengths.size() entries are counted, so a main tree shorter than
// max_main_tree_size ignores the higher slots. The result is linear in the frequencies, which
// frames_fit relies on.
template <std::size_t N>
std::uint64_t symbol_bits(const std::array<std::uint32_t, N>& frequencies,
                          std::span<const std::uint8_t> lengths) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) bits += std::uint64_t{frequencies[i]} * lengths[i];
    return bits;
}

// For a match, token.value is the formatted offset and length its match length. For example, value
// 10 and length 5 give slot 6 and header 3, so the symbol is 256 + 48 + 3 = 307. A length of 20
// gives header 7, and the length tree symbol is then 20 - 2 - 7 = 11.
unsigned main_symbol_of(const Token& token, unsigned& slot, unsigned& header) {
    slot = position_slot_of(token.value);
    header = std::min(token.length - min_match, num_primary_lengths);
    return num_chars + slot * 8 + header;
}

// Cost of a block stored as it is: 16 bytes of head, the data, and a pad byte when the size is
// odd. For example, 5 bytes cost 16 + 5 + 1 = 22.
std::size_t uncompressed_block_bytes(std::size_t size) {
    return uncompressed_head_bytes + size + (size & 1);
}

}  // namespace

// Symbol counts and footer costs of one frame. Blocks are designed from the sum of their frames'
// Statistics.
struct Encoder::Statistics {
    std::array<std::uint32_t, max_main_tree_size> main{};
    std::array<std::uint32_t, length_tree_size> length{};
    std::array<std::uint32_t, aligned_tree_size> aligned{};
    std::uint64_t footer_bits = 0;          // footer bits in a verbatim block
    // For every counted offset, footer_bits equals aligned_footer_bits plus 3 for each offset
    // counted in aligned_offsets.
    std::uint64_t aligned_footer_bits = 0;  // footer bits sent as they are in an aligned block
    std::uint32_t aligned_offsets = 0;      // offsets whose low three bits the aligned tree codes

    void add(const Statistics& other) {
        for (std::size_t i = 0; i < main.size(); ++i) main[i] += other.main[i];
        for (std::size_t i = 0; i < length.size(); ++i) length[i] += other.length[i];
        for (std::size_t i = 0; i < aligned.size(); ++i) aligned[i] += other.aligned[i];
        footer_bits += other.footer_bits;
        aligned_footer_bits += other.aligned_footer_bits;
        aligned_offsets += other.aligned_offsets;
    }
};

// One planned compressed block: its tree lengths, the codes assigned from them, and bits, its
// estimated cost.
struct Encoder::BlockCode {
    BlockType type = BlockType::verbatim;
    std::uint64_t bits = 0;  // the whole block: header, trees, symbols and footers
    std::array<std::uint8_t, max_main_tree_size> main_lengths{};
    std::array<std::uint16_t, max_main_tree_size> main_codes{};
    std::array<std::uint8_t, length_tree_size> length_lengths{};
    std::array<std::uint16_t, length_tree_size> length_codes{};
    std::array<std::uint8_t, aligned_tree_size> aligned_lengths{};
    std::array<std::uint16_t, aligned_tree_size> aligned_codes{};
};

struct Encoder::FrameParse {
    std::size_t start = 0;
    std::size_t size = 0;
    std::vector<Token> tokens;
    Statistics statistics;
    // repeated_ as it stood after this frame was parsed. An uncompressed block stores the value
    // from its last frame.
    RepeatedOffsets repeated_after{};
};

struct Encoder::Block {
    std::size_t first_frame;
    std::size_t frame_count;
    std::size_t size;                 // decoded bytes
    // plan_blocks leaves this null to mean an uncompressed block.
    std::unique_ptr<BlockCode> code;  // none for an uncompressed block
};

Encoder::Encoder(unsigned window_bits, std::size_t partition_size)
    : main_tree_size_(main_tree_size_for_window(window_bits)),
      partition_size_(partition_size),
      matcher_(window_bits),
      frames_(partition_size / frame_size) {}

Encoder::~Encoder() = default;

void Encoder::reset(std::span<const std::uint8_t> data) {
    data_ = data;
    matcher_.reset(data);
    header_written_ = false;
    // Resetting the previous lengths to zero means the first block's trees are coded as changes
    // from all zeros. Clearing header_written_ makes the next frame written carry the E8 header
    // bit.
    repeated_ = {1, 1, 1};
    previous_main_.fill(0);
    previous_length_.fill(0);
}

void Encoder::design_block(const Statistics& statistics, std::span<const std::uint8_t> previous_main,
                           std::span<const std::uint8_t> previous_length, BlockCode& code) const {
    std::span<std::uint8_t> main(code.main_lengths.data(), main_tree_size_);
    build_code_lengths(std::span(statistics.main).first(main_tree_size_), max_code_length, true, main);
    build_code_lengths(statistics.length, max_code_length, false, code.length_lengths);
    assign_codes(main, code.main_codes);
    assign_codes(code.length_lengths, code.length_codes);

    // The main tree is costed as two pretree parts, the 256 literals and then the match symbols,
    // followed by the length tree, in the same order write_compressed_frame sends them.
    code.bits = block_header_bits +
                code_tree(previous_main.first(num_chars), main.first(num_chars), nullptr) +
                code_tree(previous_main.subspan(num_chars), main.subspan(num_chars), nullptr) +
                code_tree(previous_length, code.length_lengths, nullptr) +
                symbol_bits(statistics.main, main) + symbol_bits(statistics.length, code.length_lengths);

    code.type = BlockType::verbatim;
    std::uint64_t footers = statistics.footer_bits;
    // The aligned type wins only when the 24 bits of aligned tree lengths plus the aligned symbol
    // bits are fewer than 3 bits per aligned offset. When aligned_offsets is 0, aligned_lengths
    // keeps whatever it held before and the block stays verbatim.
    if (statistics.aligned_offsets != 0) {
        build_code_lengths(statistics.aligned, max_aligned_length, true, code.aligned_lengths);
        std::uint64_t aligned_footers = statistics.aligned_footer_bits + aligned_tree_size * 3 +
                                        symbol_bits(statistics.aligned, code.aligned_lengths);
        if (aligned_footers < footers) {
            code.type = BlockType::aligned;
            footers = aligned_footers;
            assign_codes(code.aligned_lengths, code.aligned_codes);
        }
    }
    code.bits += footers;
}

// Bits of one frame's symbols and footers under a block's trees.
std::uint64_t Encoder::frame_bits(const Statistics& s, const BlockCode& code) const {
    // Excludes the block header and trees, which code.bits carries once per block.
    std::uint64_t bits = symbol_bits(s.main, std::span(code.main_lengths).first(main_tree_size_)) +
                         symbol_bits(s.length, code.length_lengths);
    if (code.type == BlockType::aligned) {
        return bits + s.aligned_footer_bits + symbol_bits(s.aligned, code.aligned_lengths);
    }
    return bits + s.footer_bits;
}

// Whether every frame of a block stays below the size of its bytes stored, so that no frame's
// stored length can come near the 16-bit limit of the frame head.
bool Encoder::frames_fit(std::size_t first, std::size_t end, const BlockCode& code) const {
    // code.bits minus every frame's symbol and footer bits leaves the header and tree bits. By
    // linearity this never goes below zero, and it is charged to the first frame, where those bits
    // are written.
    std::uint64_t tree_bits = code.bits;
    for (std::size_t f = first; f < end; ++f) tree_bits -= frame_bits(frames_[f].statistics, code);
    for (std::size_t f = first; f < end; ++f) {
        std::uint64_t bits = frame_bits(frames_[f].statistics, code) + (f == first ? tree_bits : 0);
        // For a full frame of 32768 bytes, the limit is (16 + 32768) * 8 = 262272 bits.
        if (bits > uncompressed_block_bytes(frames_[f].size) * 8) return false;
    }
    return true;
}

// Greedy: a block grows by the next frame while one set of trees for both costs fewer bits than
// a block of its own for the frame; a frame that is smaller stored goes into an uncompressed
// block, together with its neighbours of the same kind.
std::vector<Encoder::Block> Encoder::plan_blocks(std::size_t frame_count) {
    // The tree lengths that each planned block will be coded against. They advance only past
    // compressed blocks, as previous_main_ does when writing.
    std::array<std::uint8_t, max_main_tree_size> planned_main = previous_main_;
    std::array<std::uint8_t, length_tree_size> planned_length = previous_length_;
    // Designs frame f's own block into code. Returns true when storing the frame uncompressed
    // costs fewer bits than that block.
    auto alone = [&](std::size_t f, BlockCode& code) {
        design_block(frames_[f].statistics, std::span(planned_main).first(main_tree_size_), planned_length,
                     code);
        return uncompressed_block_bytes(frames_[f].size) * 8 < code.bits;
    };

    std::vector<Block> blocks;
    auto single = std::make_unique<BlockCode>();
    auto candidate = std::make_unique<BlockCode>();
    for (std::size_t f = 0; f < frame_count;) {
        if (alone(f, *single)) {
            std::size_t g = f + 1, size = frames_[f].size;
            // Consecutive frames that are also cheaper uncompressed join the same uncompressed
            // block.
            for (; g < frame_count && alone(g, *candidate); ++g) size += frames_[g].size;
            blocks.push_back({f, g - f, size, nullptr});
            f = g;
            continue;
        }
        // Frame f's own design becomes the block's code, and single is replaced to hold each next
        // frame's own design.
        auto code = std::move(single);
        single = std::make_unique<BlockCode>();
        Statistics merged = frames_[f].statistics;
        std::size_t g = f + 1, size = frames_[f].size;
        for (; g < frame_count; ++g) {
            // Besides testing frame g, this fills single with g's own design, which is needed in
            // the comparison below.
            if (alone(g, *single)) break;
            Statistics joined = merged;
            joined.add(frames_[g].statistics);
            design_block(joined, std::span(planned_main).first(main_tree_size_), planned_length, *candidate);
            // A merge is refused when the shared trees cost more than the current block plus g in
            // a block of its own, or when any frame would exceed its uncompressed size. The swap
            // keeps the accepted design and reuses the old one as scratch.
            if (candidate->bits > code->bits + single->bits || !frames_fit(f, g + 1, *candidate)) break;
            merged = joined;
            std::swap(code, candidate);
            size += frames_[g].size;
        }
        std::copy_n(code->main_lengths.begin(), main_tree_size_, planned_main.begin());
        planned_length = code->length_lengths;
        blocks.push_back({f, g - f, size, std::move(code)});
        f = g;
    }
    return blocks;
}

void Encoder::encode_partition(std::size_t start, std::size_t size,
                               std::vector<std::vector<std::uint8_t>>& frames) {
    // For example, a size of 70000 gives 3 frames of 32768, 32768 and 4464 bytes.
    const std::size_t frame_count = (size + frame_size - 1) / frame_size;
    for (std::size_t f = 0; f < frame_count; ++f) {
        FrameParse& frame = frames_[f];
        frame.start = start + f * frame_size;
        frame.size = std::min(frame_size, start + size - frame.start);
        frame.tokens.clear();
        matcher_.parse(frame.start, frame.size, repeated_, frame.tokens);
        frame.repeated_after = repeated_;

        Statistics& s = frame.statistics;
        s = Statistics{};
        for (const Token& token : frame.tokens) {
            // A token of length 0 is a literal whose value is the byte.
            if (token.length == 0) {
                ++s.main[token.value];
                continue;
            }
            unsigned slot, header;
            ++s.main[main_symbol_of(token, slot, header)];
            if (header == num_primary_lengths) ++s.length[token.length - min_match - num_primary_lengths];
            s.footer_bits += footer_bits[slot];
            if (footer_bits[slot] >= aligned_bits) {
                ++s.aligned[(token.value - position_base[slot]) & 7];
                ++s.aligned_offsets;
                s.aligned_footer_bits += footer_bits[slot] - aligned_bits;
            } else {
                s.aligned_footer_bits += footer_bits[slot];
            }
        }
    }

    // frames is never shrunk, so entries past frame_count keep earlier contents and are not part
    // of this partition.
    frames.resize(std::max(frames.size(), frame_count));
    for (const Block& block : plan_blocks(frame_count)) {
        for (std::size_t k = 0; k < block.frame_count; ++k) {
            const FrameParse& frame = frames_[block.first_frame + k];
            std::vector<std::uint8_t>& out = frames[block.first_frame + k];
            out.clear();
            // Every frame gets its own writer and output, so each frame's bits begin fresh. A
            // compressed frame ends aligned to 16 bits.
            BitWriter writer(out);
            // The E8 bit is written once per stream, ahead of the first block header.
            if (!header_written_) writer.write(0, 1);  // no E8 translation
            header_written_ = true;
            // Only the block's first frame (k == 0) carries the header and trees; later frames
            // continue the block's symbols.
            if (block.code) {
                write_compressed_frame(writer, *block.code, frame, block.size, k == 0);
                writer.align_to_word();
                continue;
            }
            if (k == 0) {
                // The stored R0-R2 are those after the block, as the frames after it expect.
                writer.write(static_cast<std::uint32_t>(BlockType::uncompressed), 3);
                // For example, a block size of 40000 (0x9C40) is sent as 0x9C in 16 bits, then
                // 0x40 in 8 bits.
                writer.write(static_cast<std::uint32_t>(block.size >> 8), 16);
                writer.write(static_cast<std::uint32_t>(block.size & 0xFF), 8);
                writer.align_for_bytes();
                for (std::uint32_t offset :
                     frames_[block.first_frame + block.frame_count - 1].repeated_after) {
                    writer.write_u32_le(offset);
                }
            }
            writer.write_bytes(data_.subspan(frame.start, frame.size));
            // The pad byte follows the data of the block's last frame when the block size is odd.
            if (k + 1 == block.frame_count && (block.size & 1))
                writer.write_bytes(std::array<std::uint8_t, 1>{0});
        }
    }
}

void Encoder::write_compressed_frame(BitWriter& writer, const BlockCode& code, const FrameParse& frame,
                                     std::size_t block_size, bool block_start) {
    if (block_start) {
        writer.write(static_cast<std::uint32_t>(code.type), 3);
        writer.write(static_cast<std::uint32_t>(block_size >> 8), 16);
        writer.write(static_cast<std::uint32_t>(block_size & 0xFF), 8);
        // The aligned tree lengths come before the main tree, 3 bits each.
        if (code.type == BlockType::aligned) {
            for (std::uint8_t length : code.aligned_lengths) writer.write(length, 3);
        }
        std::span<const std::uint8_t> main(code.main_lengths.data(), main_tree_size_);
        std::span<const std::uint8_t> previous(previous_main_.data(), main_tree_size_);
        code_tree(previous.first(num_chars), main.first(num_chars), &writer);
        code_tree(previous.subspan(num_chars), main.subspan(num_chars), &writer);
        code_tree(previous_length_, code.length_lengths, &writer);
        // The lengths just sent become the base for the next compressed block, matching
        // planned_main and planned_length in plan_blocks.
        std::copy(main.begin(), main.end(), previous_main_.begin());
        previous_length_ = code.length_lengths;
    }

    const bool aligned = code.type == BlockType::aligned;
    for (const Token& token : frame.tokens) {
        if (token.length == 0) {
            writer.write(code.main_codes[token.value], code.main_lengths[token.value]);
            continue;
        }
        unsigned slot, header;
        unsigned symbol = main_symbol_of(token, slot, header);
        writer.write(code.main_codes[symbol], code.main_lengths[symbol]);
        if (header == num_primary_lengths) {
            unsigned length_symbol = token.length - min_match - num_primary_lengths;
            writer.write(code.length_codes[length_symbol], code.length_lengths[length_symbol]);
        }
        unsigned bits = footer_bits[slot];
        std::uint32_t footer = token.value - position_base[slot];
        // For example, 5 footer bits with footer 22 send 22 >> 3 = 2 in 2 bits, then the aligned
        // code of 22 & 7 = 6.
        if (aligned && bits >= aligned_bits) {
            writer.write(footer >> aligned_bits, bits - aligned_bits);
            writer.write(code.aligned_codes[footer & 7], code.aligned_lengths[footer & 7]);
        } else {
            writer.write(footer, bits);
        }
    }
}

}  // namespace xmem::lzx
