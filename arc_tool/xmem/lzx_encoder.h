// LZX encoding of an input held whole in memory, one partition (a whole number of 32768-byte
// frames) at a time.
//
// The frames of a partition are parsed first; then consecutive frames are joined into one block
// while sharing trees costs fewer bits than sending new ones, and frames that do not compress go
// into uncompressed blocks. A compressed block is verbatim, or aligned-offset when its aligned
// tree saves bits on the low three bits of the offsets. Blocks never cross a partition; every
// frame's bits end on a 16-bit boundary. The stream header says no E8 translation.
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
    Encoder(unsigned window_bits, std::size_t partition_size);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    std::size_t partition_size() const { return partition_size_; }

    // Starts a stream over data; partitions are then encoded in order.
    void reset(std::span<const std::uint8_t> data);

    // Encodes data[start, start + size) (at most one partition) and puts the stored bytes of its
    // frames into frames[0], frames[1], ...
    void encode_partition(std::size_t start, std::size_t size,
                          std::vector<std::vector<std::uint8_t>>& frames);

  private:
    struct Statistics;
    struct BlockCode;
    struct FrameParse;
    struct Block;

    void design_block(const Statistics& statistics, std::span<const std::uint8_t> previous_main,
                      std::span<const std::uint8_t> previous_length, BlockCode& code) const;
    std::uint64_t frame_bits(const Statistics& statistics, const BlockCode& code) const;
    bool frames_fit(std::size_t first, std::size_t end, const BlockCode& code) const;
    std::vector<Block> plan_blocks(std::size_t frame_count);
    void write_compressed_frame(BitWriter& writer, const BlockCode& code, const FrameParse& frame,
                                std::size_t block_size, bool block_start);

    const unsigned main_tree_size_;
    const std::size_t partition_size_;
    Matcher matcher_;
    std::span<const std::uint8_t> data_;
    bool header_written_ = false;
    RepeatedOffsets repeated_{};
    std::vector<FrameParse> frames_;

    // Code lengths of the last compressed block: trees are sent as changes to them.
    std::array<std::uint8_t, max_main_tree_size> previous_main_{};
    std::array<std::uint8_t, length_tree_size> previous_length_{};
};

}  // namespace xmem::lzx
