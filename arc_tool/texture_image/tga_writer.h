// TGA writer: one uncompressed 32-bit true-colour image, first row at the top, no identifier and
// no colour map, which is what the Xbox texture extraction writes and every image editor reads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace texture_image {

// The TGA file of a width x height image whose pixels are given row after row from the top, each
// as the bytes blue, green, red, alpha (width x height x 4 bytes).
std::vector<std::uint8_t> EncodeTga32(std::uint16_t width, std::uint16_t height,
                                      std::span<const std::uint8_t> bgra);

}  // namespace texture_image
