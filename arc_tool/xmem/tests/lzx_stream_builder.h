// Hand-made LZX streams in XMem frames, for decoding tests: any block kind, blocks that span
// frames, several blocks in a frame, the E8 header, tokens chosen by the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "arc_tool/xmem/lzx_bit_io.h"
#include "arc_tool/xmem/lzx_format.h"
#include "arc_tool/xmem/lzx_matcher.h"

namespace xmem::test {

using lzx::RepeatedOffsets;
using lzx::Token;

inline Token literal(std::uint8_t byte) {
    return {0, byte};
}
inline Token match(std::uint16_t length, std::uint32_t formatted_offset) {
    return {length, formatted_offset};
}
// In a token list: the current frame ends here (the block goes on in the next frame).
inline constexpr Token frame_break{0xFFFF, 0};

class LzxStreamBuilder {
  public:
    explicit LzxStreamBuilder(unsigned window_bits, std::uint32_t e8_file_size = 0);

    // A verbatim or aligned-offset block of the tokens, with trees from their statistics.
    void compressed_block(lzx::BlockType type, const std::vector<Token>& tokens);
    // An uncompressed block; with split, the frame ends after that many of its bytes.
    void uncompressed_block(std::span<const std::uint8_t> bytes, const RepeatedOffsets& repeated,
                            std::size_t split = 0);
    // Ends the current frame (at a 16-bit boundary unless inside an uncompressed block).
    void end_frame();

    // The frames with their XMem heads and the 5 end bytes; the last frame gets the 0xFF head.
    std::vector<std::uint8_t> framed() const;

  private:
    struct Frame {
        std::vector<std::uint8_t> stored;
        std::size_t size;
    };

    void start_bits();

    unsigned window_bits_;
    std::uint32_t e8_file_size_;
    bool header_written_ = false;
    bool byte_mode_ = false;
    std::vector<std::uint8_t> current_;
    std::vector<Frame> frames_;
    std::size_t decoded_in_frame_ = 0;
    std::vector<std::uint8_t> previous_main_;
    std::vector<std::uint8_t> previous_length_;
    lzx::BitWriter writer_;
};

}  // namespace xmem::test
