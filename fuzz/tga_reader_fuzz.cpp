// Any bytes as a TGA image, decoded and brought into float RGBA.
#include <cstddef>
#include <cstdint>
#include <span>

#include "arc_tool/texture_image/float_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    texture_image::SourceImage image;
    texture_image::ConvertImageToFloat(image, std::span<const std::uint8_t>(data, size));
    return 0;
}
