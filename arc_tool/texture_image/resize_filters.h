// Resize filters of float RGBA images: point, linear, triangle and an exact 2:1 box filter.
//
// A filter code's low byte picks the filter; bits above it choose clamped edges (else the image
// wraps around) and, for the box filter, the path that honours the colour key. A texel equal to
// the colour key in all four channels is read as (0, 0, 0, 0), except on the box filter's direct
// path. Texels are four floats: red, green, blue, alpha.
#pragma once

#include <cstdint>
#include <span>

#include "arc_tool/texture_image/source_image.h"
#include "arc_tool/texture_image/texture_status.h"

namespace texture_image {

inline constexpr std::uint32_t kFilterPoint = 1;
inline constexpr std::uint32_t kFilterLinear = 3;
inline constexpr std::uint32_t kFilterTriangle = 4;
inline constexpr std::uint32_t kFilterBox = 5;
inline constexpr std::uint32_t kFilterClampU = 0x10000;
inline constexpr std::uint32_t kFilterClampV = 0x20000;
// Box filter: read rows through the colour key instead of averaging the source directly.
inline constexpr std::uint32_t kFilterBoxKeyed = 0x80000;
// Stands for kFilterTriangle | kFilterBoxKeyed.
inline constexpr std::uint32_t kFilterDefault = 0xFFFFFFFF;

// One resampling job: source and destination texels, rows of width x 4 floats one after another.
struct FilterJob {
    std::uint32_t filter = kFilterDefault;
    std::span<const float> source;
    std::uint32_t sourceWidth = 0;
    std::uint32_t sourceHeight = 0;
    // Red, green, blue, alpha of the colour key.
    float colorKey[4] = {0, 0, 0, 0};
    std::span<float> destination;
    std::uint32_t destinationWidth = 0;
    std::uint32_t destinationHeight = 0;
};

// Resamples source into destination with the filter of the code. The colour key comes as a
// 32-bit ARGB value. kStatusFail for an unknown filter code or a box job that does not halve the
// image (each side halved, or 1 staying 1); kStatusInvalidArg when a size is 0 or a buffer does
// not match its size.
Status FilterImage(std::uint32_t filter, std::uint32_t color_key, std::span<const float> source,
                   std::uint32_t source_width, std::uint32_t source_height, std::span<float> destination,
                   std::uint32_t destination_width, std::uint32_t destination_height);

// Resamples a kFloatRgba image to width x height in place. An image of that size already is left
// as it is; on failure the image is unchanged.
Status ResizeImage(SourceImage& image, std::uint32_t width, std::uint32_t height, std::uint32_t filter,
                   std::uint32_t color_key);

}  // namespace texture_image
