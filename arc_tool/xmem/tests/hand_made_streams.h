// Streams written token by token, each showing one feature of the LZX format that our encoder
// does not produce by itself. Our decoder and libmspack must both decode them to `expected`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xmem::test {

struct HandMadeStream {
    std::string name;
    unsigned window_bits;
    std::vector<std::uint8_t> stream;    // XMem frames
    std::vector<std::uint8_t> expected;  // decoded bytes
};

std::vector<HandMadeStream> hand_made_streams();

// The E8 translation as a decoder applies it to a frame starting at stream offset `offset`
// (written here independently of the codec's own).
void reference_e8_translation(std::vector<std::uint8_t>& frame, std::size_t offset, std::int32_t file_size);

}  // namespace xmem::test
