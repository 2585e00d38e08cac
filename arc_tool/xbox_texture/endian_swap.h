// Byte-order swaps of Xbox 360 surfaces, by the endian field of a format word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "arc_tool/xbox_texture/status.h"

namespace xbox_texture {

enum SwapMode : std::uint32_t {
    kSwapNone = 0,    // copy
    kSwap8In16 = 1,   // 01 02 03 04 -> 02 01 04 03
    kSwap8In32 = 2,   // 01 02 03 04 -> 04 03 02 01
    kSwap16In32 = 3,  // 01 02 03 04 -> 03 04 01 02
};

// Swaps count bytes (a multiple of the unit: 2 for mode 1, 4 for modes 2 and 3) from source to
// destination; the two may be the same bytes.
void SwapBytes(std::uint8_t* destination, const std::uint8_t* source, std::size_t count, std::uint32_t mode);

// Swaps a surface of width x height texels of format word `format` by its endian field, into
// another buffer or in place (pass the same buffer twice). A tiled format swaps its whole
// aligned surface. Refuses (kStatusInvalidArg) a surface that does not fit either buffer.
Status SwapSurfaceEndian(std::span<std::uint8_t> destination, std::uint32_t destination_pitch,
                         std::span<const std::uint8_t> source, std::uint32_t source_pitch,
                         std::uint32_t width, std::uint32_t height, std::uint32_t format);

}  // namespace xbox_texture
