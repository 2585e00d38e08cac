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

}  // namespace texture_image
