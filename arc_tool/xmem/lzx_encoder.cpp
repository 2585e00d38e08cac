// LZX block writer: trees from the frame's statistics, pretree coding of the code lengths, and
// the choice between verbatim, aligned-offset and uncompressed blocks.
#include "arc_tool/xmem/lzx_encoder.h"

#include <algorithm>

#include "arc_tool/xmem/lzx_huffman.h"

namespace xmem::lzx {

namespace {

constexpr unsigned max_pretree_length = 15;  // pretree lengths are stored in 4 bits
constexpr unsigned max_aligned_length = 7;   // aligned tree lengths are stored in 3 bits
constexpr unsigned aligned_bits = 3;

// One pretree symbol with the extra bits that follow it.
struct PretreeItem {
    std::uint8_t symbol;
    std::uint8_t extra_bit_count;
    std::uint8_t extra;
};

std::uint8_t length_delta(std::uint8_t previous, std::uint8_t current) {
    return static_cast<std::uint8_t>((previous + 17 - current) % 17);
}

// Pretree coding of one tree part: changes against the previous lengths, with runs of zeros
// (symbols 17 and 18) and runs of one length (symbol 19).
std::vector<PretreeItem> pretree_items(std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current) {
    std::vector<PretreeItem> items;
    for (std::size_t at = 0; at < current.size();) {
        std::size_t run = 1;
        while (at + run < current.size() && current[at + run] == current[at]) ++run;
        if (current[at] == 0 && run >= 20) {
            run = std::min<std::size_t>(run, 51);
            items.push_back({18, 5, static_cast<std::uint8_t>(run - 20)});
        } else if (current[at] == 0 && run >= 4) {
            items.push_back({17, 4, static_cast<std::uint8_t>(run - 4)});
        } else if (run >= 4) {
            run = std::min<std::size_t>(run, 5);
            items.push_back({19, 1, static_cast<std::uint8_t>(run - 4)});
            items.push_back({length_delta(previous[at], current[at]), 0, 0});
        } else {
            run = 1;
            items.push_back({length_delta(previous[at], current[at]), 0, 0});
        }
        at += run;
    }
    return items;
}

void write_lengths(BitWriter& writer, std::span<const std::uint8_t> previous, std::span<const std::uint8_t> current) {
    std::vector<PretreeItem> items = pretree_items(previous, current);
    std::array<std::uint32_t, pretree_size> frequencies{};
    for (const PretreeItem& item : items) ++frequencies[item.symbol];
    std::array<std::uint8_t, pretree_size> lengths{};
    std::array<std::uint16_t, pretree_size> codes{};
    build_code_lengths(frequencies, max_pretree_length, true, lengths);
    assign_codes(lengths, codes);
    for (std::uint8_t length : lengths) writer.write(length, 4);
    for (const PretreeItem& item : items) {
        writer.write(codes[item.symbol], lengths[item.symbol]);
        writer.write(item.extra, item.extra_bit_count);
    }
}

}  // namespace

struct Encoder::Trees {
    BlockType type = BlockType::verbatim;
    std::array<std::uint8_t, max_main_tree_size> main_lengths{};
    std::array<std::uint16_t, max_main_tree_size> main_codes{};
    std::array<std::uint8_t, length_tree_size> length_lengths{};
    std::array<std::uint16_t, length_tree_size> length_codes{};
    std::array<std::uint8_t, aligned_tree_size> aligned_lengths{};
    std::array<std::uint16_t, aligned_tree_size> aligned_codes{};
};

Encoder::Encoder(unsigned window_bits)
    : main_tree_size_(main_tree_size_for_window(window_bits)), matcher_(window_bits) {}

void Encoder::reset(std::span<const std::uint8_t> data) {
    data_ = data;
    matcher_.reset(data);
    header_written_ = false;
    repeated_ = {1, 1, 1};
    previous_main_.fill(0);
    previous_length_.fill(0);
}

void Encoder::encode_frame(std::size_t start, std::size_t size, std::vector<std::uint8_t>& out) {
    const RepeatedOffsets repeated_before = repeated_;
    tokens_.clear();
    matcher_.parse(start, size, repeated_, tokens_);

    // Symbol statistics of the block.
    std::array<std::uint32_t, max_main_tree_size> main_frequencies{};
    std::array<std::uint32_t, length_tree_size> length_frequencies{};
    std::array<std::uint32_t, aligned_tree_size> aligned_frequencies{};
    std::uint32_t aligned_offsets = 0;
    for (const Token& token : tokens_) {
        if (token.length == 0) {
            ++main_frequencies[token.value];
            continue;
        }
        unsigned slot = position_slot_of(token.value);
        unsigned header = std::min(token.length - min_match, num_primary_lengths);
        ++main_frequencies[num_chars + slot * 8 + header];
        if (header == num_primary_lengths) ++length_frequencies[token.length - min_match - num_primary_lengths];
        if (footer_bits[slot] >= aligned_bits) {
            ++aligned_frequencies[(token.value - position_base[slot]) & 7];
            ++aligned_offsets;
        }
    }

    Trees trees;
    build_code_lengths(std::span(main_frequencies).first(main_tree_size_), max_code_length, true,
                       std::span(trees.main_lengths).first(main_tree_size_));
    build_code_lengths(length_frequencies, max_code_length, false, trees.length_lengths);
    assign_codes(std::span(trees.main_lengths).first(main_tree_size_), trees.main_codes);
    assign_codes(trees.length_lengths, trees.length_codes);
    if (aligned_offsets != 0) {
        build_code_lengths(aligned_frequencies, max_aligned_length, true, trees.aligned_lengths);
        std::uint64_t aligned_cost = aligned_tree_size * 3;
        for (unsigned i = 0; i < aligned_tree_size; ++i) {
            aligned_cost += std::uint64_t{aligned_frequencies[i]} * trees.aligned_lengths[i];
        }
        if (aligned_cost < std::uint64_t{aligned_offsets} * aligned_bits) {
            trees.type = BlockType::aligned;
            assign_codes(trees.aligned_lengths, trees.aligned_codes);
        }
    }

    const auto previous_main = previous_main_;
    const auto previous_length = previous_length_;
    const std::size_t mark = out.size();
    {
        BitWriter writer(out);
        if (!header_written_) writer.write(0, 1);  // no E8 translation
        write_compressed_block(writer, trees, size);
        writer.align_to_word();
    }

    // An uncompressed block: its header padded to 32 bits, R0-R2, the bytes and a pad byte.
    const std::size_t uncompressed_bytes = 4 + 4 * num_repeated_offsets + size + (size & 1);
    if (uncompressed_bytes < out.size() - mark) {
        out.resize(mark);
        previous_main_ = previous_main;
        previous_length_ = previous_length;
        repeated_ = repeated_before;
        BitWriter writer(out);
        if (!header_written_) writer.write(0, 1);
        write_uncompressed_block(writer, data_.subspan(start, size), repeated_before);
    }
    header_written_ = true;
}

void Encoder::write_compressed_block(BitWriter& writer, const Trees& trees, std::size_t size) {
    writer.write(static_cast<std::uint32_t>(trees.type), 3);
    writer.write(static_cast<std::uint32_t>(size >> 8), 16);
    writer.write(static_cast<std::uint32_t>(size & 0xFF), 8);
    const bool aligned = trees.type == BlockType::aligned;
    if (aligned) {
        for (std::uint8_t length : trees.aligned_lengths) writer.write(length, 3);
    }

    std::span<const std::uint8_t> main(trees.main_lengths.data(), main_tree_size_);
    std::span<const std::uint8_t> previous(previous_main_.data(), main_tree_size_);
    write_lengths(writer, previous.first(num_chars), main.first(num_chars));
    write_lengths(writer, previous.subspan(num_chars), main.subspan(num_chars));
    write_lengths(writer, previous_length_, trees.length_lengths);
    std::copy(main.begin(), main.end(), previous_main_.begin());
    previous_length_ = trees.length_lengths;

    for (const Token& token : tokens_) {
        if (token.length == 0) {
            writer.write(trees.main_codes[token.value], trees.main_lengths[token.value]);
            continue;
        }
        unsigned slot = position_slot_of(token.value);
        unsigned header = std::min(token.length - min_match, num_primary_lengths);
        unsigned symbol = num_chars + slot * 8 + header;
        writer.write(trees.main_codes[symbol], trees.main_lengths[symbol]);
        if (header == num_primary_lengths) {
            unsigned length_symbol = token.length - min_match - num_primary_lengths;
            writer.write(trees.length_codes[length_symbol], trees.length_lengths[length_symbol]);
        }
        unsigned bits = footer_bits[slot];
        std::uint32_t footer = token.value - position_base[slot];
        if (aligned && bits >= aligned_bits) {
            writer.write(footer >> aligned_bits, bits - aligned_bits);
            writer.write(trees.aligned_codes[footer & 7], trees.aligned_lengths[footer & 7]);
        } else {
            writer.write(footer, bits);
        }
    }
}

void Encoder::write_uncompressed_block(BitWriter& writer, std::span<const std::uint8_t> bytes,
                                       const RepeatedOffsets& repeated) {
    writer.write(static_cast<std::uint32_t>(BlockType::uncompressed), 3);
    writer.write(static_cast<std::uint32_t>(bytes.size() >> 8), 16);
    writer.write(static_cast<std::uint32_t>(bytes.size() & 0xFF), 8);
    writer.align_for_bytes();
    for (std::uint32_t offset : repeated) writer.write_u32_le(offset);
    writer.write_bytes(bytes);
    if (bytes.size() & 1) writer.write_bytes(std::array<std::uint8_t, 1>{0});
}

}  // namespace xmem::lzx
