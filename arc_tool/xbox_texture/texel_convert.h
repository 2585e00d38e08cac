// Conversion of a rectangle of texels between Xbox 360 formats through float RGBA.
//
// Not supported: format numbers 0 and 1 (1-bit formats) and 0x0D and 0x15 (no components, no
// codec) on either side, and a destination of 0x3D (DXT3A as four 1-bit channels, which has no
// encoder): these give kStatusNotImplemented and write nothing. The depth formats 0x16, 0x17
// and the 10-bit float format 0x3F are read as integer fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "arc_tool/xbox_texture/status.h"

namespace xbox_texture {

// Conversion flags.
inline constexpr std::uint32_t kCopyPremultiplyDestination = 1;  // DXT2/DXT4 output premultiplied
inline constexpr std::uint32_t kCopySourcePremultiplied = 2;     // DXT2-5 input: divide by alpha
inline constexpr std::uint32_t kCopyYuvAlternative = 4;          // YUV output in its alternative form
inline constexpr std::uint32_t kCopyYuvToRgb = 8;                // YUV input converted to RGB
inline constexpr std::uint32_t kCopyNoDither = 0x10;             // block encoding without dithering

// One texel as four floats.
struct RgbaF {
    float r = 0, g = 0, b = 0, a = 0;
};

// Copies the source rectangle (in texels; (0, 0) to (width, height) when absent) into the
// destination surface of width x height texels at the destination point, converting every
// texel. Pitches are bytes between rows of elements (rows of blocks for block formats). Gives
// kStatusOk, kStatusNotImplemented (formats above), kStatusOutOfMemory, or kStatusInvalidArg when
// the rectangle or the point leaves a surface or a surface leaves its buffer (nothing written).
Status CopyXboxSurface(std::span<std::uint8_t> destination, std::uint32_t destination_pitch,
                       std::uint32_t width, std::uint32_t height, std::uint32_t destination_format,
                       Point destination_point, std::span<const std::uint8_t> source,
                       std::uint32_t source_pitch, std::uint32_t source_format,
                       std::optional<Rect> source_rect, std::uint32_t flags, float alpha_threshold);

// A single float rounded to a 16-bit float (no infinities: large values saturate to 0x7FFF).
std::uint16_t FloatToHalf(float value);
// A 16-bit float as a single float; exponent 31 is an ordinary exponent.
float HalfToFloat(std::uint16_t half);

// The piecewise gamma curve of the Xbox 360 (values 0..1).
float GammaToLinear(float value);
float LinearToGamma(float value);

}  // namespace xbox_texture
