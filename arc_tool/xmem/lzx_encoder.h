// LZX encoding, one 32768-byte frame at a time, over an input held whole in memory.
//
// Each frame is one block: a verbatim block with Huffman trees built from the frame's symbols,
// an aligned-offset block when its aligned tree saves bits on the offsets' low three bits, or an
// uncompressed block when that is smaller. Every frame's bits end on a 16-bit boundary. The
// stream header says no E8 translation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "arc_tool/xmem/lzx_bit_io.h"
#include "arc_tool/xmem/lzx_format.h"
#include "arc_tool/xmem/lzx_matcher.h"

namespace xmem::lzx {

class Encoder {
public:
    explicit Encoder(unsigned window_bits);

    // Starts a stream over data; frames are then encoded in order.
    void reset(std::span<const std::uint8_t> data);

    // Appends the stored bytes of the frame data[start, start + size) to out.
    void encode_frame(std::size_t start, std::size_t size, std::vector<std::uint8_t>& out);

private:
    struct Trees;

    void write_compressed_block(BitWriter& writer, const Trees& trees, std::size_t size);
    void write_uncompressed_block(BitWriter& writer, std::span<const std::uint8_t> bytes,
                                  const RepeatedOffsets& repeated);

    const unsigned main_tree_size_;
    Matcher matcher_;
    std::span<const std::uint8_t> data_;
    bool header_written_ = false;
    RepeatedOffsets repeated_{};
    std::vector<Token> tokens_;

    // Code lengths of the previous compressed block: the trees are sent as changes to them.
    std::array<std::uint8_t, max_main_tree_size> previous_main_{};
    std::array<std::uint8_t, length_tree_size> previous_length_{};
};

}  // namespace xmem::lzx
