/*
 * Builds a whole TGA file in memory: an 18-byte header in which only the type, size, depth and
 * descriptor bytes are set, then the caller's pixel bytes copied unchanged.
 */
#include "arc_tool/texture_image/tga_writer.h"

#include <algorithm>
#include <cassert>

#include "arc_tool/byte_order.h"
#include "arc_tool/texture_image/tga_reader.h"

namespace texture_image {
namespace {

constexpr std::uint8_t kUncompressedTrueColor = 2;
constexpr std::uint8_t kBitsPerPixel = 32;
// 8 alpha bits, first row at the top.
constexpr std::uint8_t kDescriptor = 0x28;

}  // namespace

std::vector<std::uint8_t> EncodeTga32(std::uint16_t width, std::uint16_t height,
                                      std::span<const std::uint8_t> bgra) {
    assert(bgra.size() == std::size_t{width} * height * 4);
    std::vector<std::uint8_t> file(kTgaHeaderSize + bgra.size(), 0);
    file[2] = kUncompressedTrueColor;
    // Width and height sit little-endian at offsets 12 and 14; zero-filling leaves the ID length,
    // colour map and origin fields at 0.
    byte_order::StoreLe16(&file[12], width);
    byte_order::StoreLe16(&file[14], height);
    file[16] = kBitsPerPixel;
    file[17] = kDescriptor;
    std::copy(bgra.begin(), bgra.end(), file.begin() + kTgaHeaderSize);
    return file;
}

}  // namespace texture_image
