#include "arc_tool/texture_image/float_image.h"

#include "arc_tool/texture_image/tga_reader.h"
#include "arc_tool/xbox_texture/texel_convert.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace texture_image {
namespace {

struct KindFormat {
    PixelKind kind;
    std::uint32_t format;  // as stored; the endian field is cleared before use
};

constexpr KindFormat kKindFormats[] = {
    {PixelKind::kA8R8G8B8, 0x18280086},  {PixelKind::kX8R8G8B8, 0x28280086},
    {PixelKind::kR5G6B5, 0x28280044},    {PixelKind::kX1R5G5B5, 0x28280043},
    {PixelKind::kA1R5G5B5, 0x18280043},  {PixelKind::kA4R4G4B4, 0x1828004F},
    {PixelKind::kL8, 0x28000002},        {PixelKind::kA8L8, 0x0800004A},
    {PixelKind::kFloatRgba, 0x1A22AA26}, {PixelKind::kX4R4G4B4, 0x2828004F},
    {PixelKind::kA8, 0x04900002},
};

}  // namespace

std::uint32_t PixelKindFormat(PixelKind kind) {
    for (const KindFormat& row : kKindFormats)
        if (row.kind == kind) return xbox_texture::WithFormatEndian(row.format, 0);
    return 0;
}

Status ConvertToFloat(SourceImage& image) {
    if (image.pixelKind == PixelKind::kFloatRgba) return kStatusOk;
    Status status = ExpandPalette(image);
    if (!Succeeded(status)) return status;
    const std::uint32_t format = PixelKindFormat(image.pixelKind);
    if (format == 0) return kStatusInvalidArg;
    std::vector<float> texels;
    if (!TryResize(texels, std::uint64_t{image.width} * image.height * 4)) return kStatusOutOfMemory;
    const std::span<std::uint8_t> destination(reinterpret_cast<std::uint8_t*>(texels.data()),
                                              texels.size() * sizeof(float));
    status = xbox_texture::CopyXboxSurface(destination, image.width * 16, image.width, image.height,
                                           xbox_texture::kFormatFloatRgba, xbox_texture::Point{}, image.data,
                                           image.rowPitch, format, std::nullopt, 0, 0.0f);
    if (!Succeeded(status)) return status;
    image.texels = std::move(texels);
    image.data.clear();
    image.data.shrink_to_fit();
    image.pixelKind = PixelKind::kFloatRgba;
    image.rowPitch = image.width * 16;
    return kStatusOk;
}

Status ConvertImageToFloat(SourceImage& image, std::span<const std::uint8_t> bytes) {
    Status status = ParseTga(image, bytes);
    if (Succeeded(status)) status = ConvertToFloat(image);
    if (!Succeeded(status)) image = SourceImage{};
    return status;
}

}  // namespace texture_image
