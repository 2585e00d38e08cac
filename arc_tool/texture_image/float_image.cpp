/*
 * Brings images into float RGBA. ConvertImageToFloat first tries a direct path for raw 32-bit
 * TGAs; otherwise it parses the TGA and calls ConvertToFloat. ConvertToFloat expands a palette,
 * finds the format word of the kind through PixelKindFormat, and converts either with BgraToFloat
 * (8-bit ARGB and XRGB) or with the general texel conversion. BgraToFloat reads channel values
 * from a table that ByteToFloat builds once by running that general conversion on every byte
 * value. LoadSourceImages builds on ConvertImageToFloat and can merge a separate alpha image.
 */
#include "arc_tool/texture_image/float_image.h"

#include <algorithm>
#include <array>

#include "arc_tool/texture_image/resize_filters.h"
#include "arc_tool/texture_image/tga_reader.h"
#include "arc_tool/xbox_texture/parallel_bands.h"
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

// The float of each 8-bit channel value, as the texel conversion reads it.
const std::array<float, 256>& ByteToFloat() {
    // Built once, on first use. Each group of 4 bytes holds i in every channel, so pixel i of the
    // 256 x 1 row converts the byte value i.
    static const std::array<float, 256> table = [] {
        std::array<std::uint8_t, 256 * 4> bytes;
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 4);
        std::array<float, 256 * 4> texels{};
        xbox_texture::CopyXboxSurface(
            std::span(reinterpret_cast<std::uint8_t*>(texels.data()), sizeof texels), 256 * 16, 256, 1,
            xbox_texture::kFormatFloatRgba, {}, bytes, 256 * 4, PixelKindFormat(PixelKind::kA8R8G8B8),
            std::nullopt, 0, 0.0f);
        std::array<float, 256> values{};
        // The first float of each converted pixel is taken as the value for byte i.
        for (std::size_t i = 0; i < 256; ++i) values[i] = texels[i * 4];
        return values;
    }();
    return table;
}

// Rows of 8-bit BGRA or BGRX pixels to float RGBA through the table: what the texel conversion
// gives, without reading each component through the format's description. Bands of rows go to
// several threads. row(y) gives the bytes of image row y.
template <typename RowOf>
void BgraToFloat(std::uint32_t width, std::uint32_t height, bool alpha, RowOf row, float* texels) {
    const std::array<float, 256>& value = ByteToFloat();
    constexpr std::uint32_t kBandRows = 64;
    // Rows go in bands of 64, rounded up. A height of 130 gives 3 bands, and the min below limits
    // the last band to rows 128 and 129.
    const std::uint32_t bands = (height + kBandRows - 1) / kBandRows;
    xbox_texture::ForEachBand(bands, std::uint64_t{width} * height / 256, [&](std::uint32_t band) {
        for (std::uint32_t y = band * kBandRows; y < std::min(height, (band + 1) * kBandRows); ++y) {
            const std::uint8_t* p = row(y);
            float* out = texels + std::size_t{y} * width * 4;
            for (std::uint32_t x = 0; x < width; ++x, p += 4, out += 4) {
                // Each source pixel is B, G, R, A in memory. Each band writes only its own rows of
                // texels, so no two threads write the same output.
                out[0] = value[p[2]];
                out[1] = value[p[1]];
                out[2] = value[p[0]];
                // Without alpha, the fourth byte is ignored and alpha is 1.
                out[3] = alpha ? value[p[3]] : 1.0f;
            }
        }
    });
}

// An uncompressed 32-bit TGA that FindRawTga32 finds is made float straight from its bytes, with
// the result parsing and converting it would give. False (image untouched) for any other TGA,
// which takes the long way.
bool DirectTgaToFloat(SourceImage& image, std::span<const std::uint8_t> bytes, Status& status) {
    const std::optional<RawTga32> tga = FindRawTga32(bytes);
    if (!tga) return false;
    const std::uint32_t width = tga->width, height = tga->height;
    SourceImage result;
    if (!TryResize(result.texels, std::uint64_t{width} * height * 4)) {
        status = kStatusOutOfMemory;
        image = SourceImage{};
        // Returns true with an out-of-memory status: the TGA was recognised, so the caller must
        // not try the long way with it.
        return true;
    }
    BgraToFloat(
        width, height, true,
        [&](std::uint32_t y) {
            // Bottom-first files are read upside down. With height 4, row 0 comes from stored row
            // 3.
            return tga->pixels.data() + std::size_t{tga->topFirst ? y : height - 1 - y} * width * 4;
        },
        result.texels.data());
    result.pixelKind = PixelKind::kFloatRgba;
    result.width = width;
    result.height = height;
    result.rowPitch = width * 16;
    // image is replaced only once the result is complete.
    image = std::move(result);
    status = kStatusOk;
    return true;
}

}  // namespace

std::uint32_t PixelKindFormat(PixelKind kind) {
    for (const KindFormat& row : kKindFormats)
        if (row.kind == kind) return xbox_texture::WithFormatEndian(row.format, 0);
    // 0 marks a kind with no format word; ConvertToFloat turns it into kStatusInvalidArg.
    return 0;
}

Status ConvertToFloat(SourceImage& image) {
    if (image.pixelKind == PixelKind::kFloatRgba) return kStatusOk;
    // Done first, because PixelKindFormat gives 0 for kIndexed8, so a palette image must be
    // expanded before the lookup.
    Status status = ExpandPalette(image);
    if (!Succeeded(status)) return status;
    const std::uint32_t format = PixelKindFormat(image.pixelKind);
    if (format == 0) return kStatusInvalidArg;
    TexelBuffer texels;  // written whole below
    // 4 floats per pixel. The texels stay local, so a failed conversion leaves image.data as it
    // was.
    if (!TryResize(texels, std::uint64_t{image.width} * image.height * 4)) return kStatusOutOfMemory;
    if (image.pixelKind == PixelKind::kA8R8G8B8 || image.pixelKind == PixelKind::kX8R8G8B8) {
        BgraToFloat(image.width, image.height, image.pixelKind == PixelKind::kA8R8G8B8,
                    [&](std::uint32_t y) { return image.data.data() + std::size_t{y} * image.rowPitch; },
                    texels.data());
    } else {
        const std::span<std::uint8_t> destination(reinterpret_cast<std::uint8_t*>(texels.data()),
                                                  texels.size() * sizeof(float));
        // A destination pitch of width x 16 is 4 floats of 4 bytes per pixel.
        status = xbox_texture::CopyXboxSurface(destination, image.width * 16, image.width, image.height,
                                               xbox_texture::kFormatFloatRgba, xbox_texture::Point{},
                                               image.data, image.rowPitch, format, std::nullopt, 0, 0.0f);
        if (!Succeeded(status)) return status;
    }
    image.texels = std::move(texels);
    // The source bytes are freed, because the float texels now hold the image.
    image.data.clear();
    image.data.shrink_to_fit();
    image.pixelKind = PixelKind::kFloatRgba;
    image.rowPitch = image.width * 16;
    return kStatusOk;
}

Status ConvertImageToFloat(SourceImage& image, std::span<const std::uint8_t> bytes) {
    Status status = kStatusOk;
    if (DirectTgaToFloat(image, bytes, status)) return status;
    status = ParseTga(image, bytes);
    if (Succeeded(status)) status = ConvertToFloat(image);
    // Clears a partly filled image, so a failure leaves no pixels.
    if (!Succeeded(status)) image = SourceImage{};
    return status;
}

Status LoadSourceImages(SourceImage& image, std::span<const std::uint8_t> tga,
                        std::span<const std::uint8_t> alpha_tga, std::uint32_t filter, std::uint32_t color_key) {
    // Reset first, so every early return leaves image empty; the work is done on locals.
    image = SourceImage{};
    SourceImage loaded;
    Status status = ConvertImageToFloat(loaded, tga);
    if (!Succeeded(status)) return status;
    if (!alpha_tga.empty()) {
        SourceImage alpha;
        status = ConvertImageToFloat(alpha, alpha_tga);
        if (!Succeeded(status)) return status;
        const std::uint32_t width = std::max(loaded.width, alpha.width);
        const std::uint32_t height = std::max(loaded.height, alpha.height);
        // Checked before any resampling. A 256 x 128 colour image with a 128 x 256 alpha image
        // merges to 256 x 256.
        if (std::uint64_t{width} * height > kMaxImageTexels) return kStatusInvalidArg;
        status = ResizeImage(loaded, width, height, filter, color_key);
        if (Succeeded(status)) status = ResizeImage(alpha, width, height, filter, 0);
        if (!Succeeded(status)) return status;
        // Both images now have the same size, so the red channel of the alpha texel at i becomes
        // the alpha at i + 3.
        for (std::size_t i = 0; i < loaded.texels.size(); i += 4) loaded.texels[i + 3] = alpha.texels[i];
    }
    image = std::move(loaded);
    return kStatusOk;
}

}  // namespace texture_image
