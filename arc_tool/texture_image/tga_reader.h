// TGA reader: colour-mapped, true-colour and grey-scale images, uncompressed or run-length
// encoded, with either origin and either row direction.
//
// Read: colour-mapped images of 8 bits per pixel with 15-, 16-, 24- or 32-bit colour maps of up
// to 256 entries; true-colour images of 15, 16, 24 and 32 bits per pixel; grey-scale images of
// 8 bits per pixel. Not read: other depths (16-bit grey-scale among them), the extension and
// developer areas, the x and y origin fields. Refused as damaged: a truncated header, colour map
// or pixel data, and run-length data whose packets run past the last pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "arc_tool/texture_image/source_image.h"
#include "arc_tool/texture_image/texture_status.h"

namespace texture_image {

inline constexpr std::size_t kTgaHeaderSize = 18;

// Decodes the TGA bytes into image: kinds kA8R8G8B8 (32 bits), kX8R8G8B8 (24-bit pixels, widened
// to blue, green, red, 255), kX1R5G5B5 (15 bits), kA1R5G5B5 (16 bits), kIndexed8 with its palette,
// or kL8. Rows come out top row first, each from the left. On failure the image is left empty.
Status ParseTga(SourceImage& image, std::span<const std::uint8_t> bytes);

// The stored pixels of an uncompressed 32-bit true-colour TGA without a colour map whose rows run
// left to right: blue, green, red, alpha of each pixel, row after row from the top or the bottom.
struct RawTga32 {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool topFirst = false;
    std::span<const std::uint8_t> pixels;  // width x height x 4 bytes
};

// The pixels of a TGA of that kind; nothing for any other TGA, or for one whose bytes do not hold
// its pixels.
std::optional<RawTga32> FindRawTga32(std::span<const std::uint8_t> bytes);

// The width and height a TGA's header gives; false when the bytes are too short for a header.
bool ReadTgaSize(std::span<const std::uint8_t> bytes, std::uint32_t& width, std::uint32_t& height);

// Turns a kIndexed8 image into kA8R8G8B8 through its palette and drops the palette; other
// kinds are left as they are. Gives 0.
Status ExpandPalette(SourceImage& image);

}  // namespace texture_image
