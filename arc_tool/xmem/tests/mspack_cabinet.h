// An independent check of our LZX frames: libmspack's cabinet decompressor reads them from a
// cabinet built in memory (one folder of LZX with the window's bit count, one data block per
// frame, one file). Native test builds only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xmem::test {

struct LzxFrame {
    std::span<const std::uint8_t> stored;
    std::size_t size;  // decoded bytes
};

// Splits an XMem stream into its frames (the stream is assumed to be well formed).
std::vector<LzxFrame> split_frames(std::span<const std::uint8_t> stream);

// A cabinet holding the frames as the data blocks of one LZX folder.
std::vector<std::uint8_t> make_cabinet(const std::vector<LzxFrame>& frames, unsigned window_bits);

// Extracts the single file of an in-memory cabinet with libmspack. False with a message in
// error when libmspack fails.
bool extract_with_mspack(std::span<const std::uint8_t> cabinet, std::vector<std::uint8_t>& out,
                         std::string& error);

}  // namespace xmem::test
