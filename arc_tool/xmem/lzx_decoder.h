// LZX decoding, one 32768-byte frame at a time. The window, the repeated offsets, the current
// block and its trees carry over from frame to frame; reset() starts a new stream.
//
// What the decoder accepts: verbatim, aligned-offset and uncompressed blocks, blocks that span
// frames, the E8 translation header. What it rejects as damage: unknown block types, trees that
// are not complete codes, matches that reach before the start of the stream or further back than
// the window, matches that run past the end of their block or frame, and a frame whose bits run
// past its stored bytes. Stored bytes left over at the end of a frame are ignored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "arc_tool/xmem/lzx_bit_io.h"
#include "arc_tool/xmem/lzx_format.h"
#include "arc_tool/xmem/lzx_huffman.h"

namespace xmem::lzx {

class Decoder {
  public:
    explicit Decoder(unsigned window_bits);

    void reset();

    // Decodes the frame stored in input into output (at most frame_size bytes; only the last
    // frame of a stream is shorter). False when the stored bytes are damaged; the stream cannot
    // go on after that.
    bool decode_frame(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

  private:
    bool read_stream_header(BitReader& reader);
    bool read_block_header(BitReader& reader);
    bool read_lengths(BitReader& reader, std::span<std::uint8_t> lengths);
    bool decode_compressed(BitReader& reader, std::size_t end);
    bool copy_uncompressed(BitReader& reader, std::size_t end);
    void make_room_for_frame();
    void translate_e8(std::span<std::uint8_t> output) const;

    const std::size_t window_size_;
    const unsigned main_tree_size_;

    // History: the window is kept in a linear buffer of a few frames beyond its size, slid back
    // when full, so that match copies never wrap.
    std::vector<std::uint8_t> history_;
    std::size_t position_ = 0;         // next byte to write in history_
    std::uint64_t stream_offset_ = 0;  // bytes of output before the current frame
    std::uint64_t frames_done_ = 0;

    bool header_read_ = false;
    std::uint32_t e8_file_size_ = 0;
    std::array<std::uint32_t, num_repeated_offsets> repeated_{};

    BlockType block_type_ = BlockType::verbatim;
    std::size_t block_remaining_ = 0;
    bool pad_byte_pending_ = false;  // an odd-sized uncompressed block ended; a pad byte follows

    std::array<std::uint8_t, max_main_tree_size> main_lengths_{};
    std::array<std::uint8_t, length_tree_size> length_lengths_{};
    std::array<std::uint8_t, aligned_tree_size> aligned_lengths_{};
    HuffmanDecoder main_tree_;
    HuffmanDecoder length_tree_;
    HuffmanDecoder aligned_tree_;
    HuffmanDecoder pretree_;
};

}  // namespace xmem::lzx
