// The DXT encoder: a rectangle of a float RGBA or 8-bit A8R8G8B8 surface into DXT1, DXT2/DXT3,
// DXT4/DXT5, DXT3A, DXT5A or YUV blocks, written little-endian.
//
// The colour endpoints come from stb_dxt in its normal mode and are then refined against the
// decoder's own palette. Every DXT3/DXT5 colour block and every opaque DXT1 block keeps
// c0 > c1 (four colours); a DXT1 block takes three colours only when it holds a transparent
// texel. Dithering diffuses the quantisation error of each texel into the texels of its block not
// yet encoded. Blocks are encoded in bands on several threads (SetEncoderThreads); the bytes are
// the same for any number of them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "arc_tool/xbox_texture/status.h"

namespace xbox_texture {

// Filter word: the triangle pre-filter, plus error-diffusion dithering.
inline constexpr std::uint32_t kDxtFilterTriangle = 4;
inline constexpr std::uint32_t kDxtFilterDither = 0x80000;

// Destination formats the encoder knows (linear, endian 1 as the Xbox stores them; the encoder
// itself writes little-endian blocks and leaves the swap to the caller).
inline constexpr std::uint32_t kDxtFormatDxt1 = 0x1A200052;
inline constexpr std::uint32_t kDxtFormatDxt3 = 0x1A200053;
inline constexpr std::uint32_t kDxtFormatDxt5 = 0x1A200054;
inline constexpr std::uint32_t kDxtFormatDxt3a = 0x1A20007A;
inline constexpr std::uint32_t kDxtFormatDxt5a = 0x1A20007B;

// Encodes the source rectangle (in texels; (0, 0) to (width, height) when absent) into the
// blocks of a destination surface of width x height texels, at the destination point. The
// source is float RGBA (four little-endian floats, kFormatFloatRgba) or A8R8G8B8 bytes (blue,
// green, red, alpha; format number 6). Texels of DXT1 whose alpha is not above the threshold
// become transparent; `premultiplied` multiplies colour by alpha first (DXT2, DXT4).
Status EncodeDxtSurface(std::span<std::uint8_t> destination, std::uint32_t destination_pitch,
                        std::uint32_t width, std::uint32_t height, std::uint32_t destination_format,
                        Point destination_point, std::span<const std::uint8_t> source,
                        std::uint32_t source_pitch, std::uint32_t source_format,
                        std::optional<Rect> source_rect, std::uint32_t filter, float alpha_threshold,
                        bool premultiplied);

}  // namespace xbox_texture
