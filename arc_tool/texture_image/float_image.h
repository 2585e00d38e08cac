// Images of any pixel kind brought into float RGBA, the one form the resize filters and the
// texture levels are made from.
#pragma once

#include <cstdint>
#include <span>

#include "arc_tool/texture_image/source_image.h"
#include "arc_tool/texture_image/texture_status.h"

namespace texture_image {

// The Xbox 360 format word by which pixels of a kind are read (little-endian, linear); 0 for
// kinds that are not read that way (kNone, kIndexed8).
std::uint32_t PixelKindFormat(PixelKind kind);

// Makes image a kFloatRgba image (row pitch width x 16) through the texel conversion; a palette
// is expanded first. A kFloatRgba image is left as it is.
Status ConvertToFloat(SourceImage& image);

// Decodes TGA bytes into a kFloatRgba image. On failure the image holds no pixels.
Status ConvertImageToFloat(SourceImage& image, std::span<const std::uint8_t> bytes);

// Loads the TGA bytes as a kFloatRgba image. With alpha bytes (no road of this program passes
// any), a second image is loaded from them, both images are resampled with the filter to the
// larger of their widths and the larger of their heights (the colour key applies to the first
// only), and the first channel of each texel of the second becomes the alpha of the first.
// kStatusInvalidArg when the merged size is more than kMaxImageTexels. On failure the image holds
// no pixels.
Status LoadSourceImages(SourceImage& image, std::span<const std::uint8_t> tga,
                        std::span<const std::uint8_t> alpha_tga, std::uint32_t filter, std::uint32_t color_key);

}  // namespace texture_image
