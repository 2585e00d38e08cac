/*
 * Builds the data of a two-dimensional Xbox 360 texture from TGA bytes in two steps that must run
 * in this order. PrepareTextureImage loads and sizes the image and sets formatIndex, width, height
 * and levelCount. BuildTextureLevels reads those fields to fill the header and to size the output.
 * For each level it shrinks the one shared image with the box filter and converts its float texels
 * to the target format, tiling them through a staging buffer when the format is tiled.
 */
#include "arc_tool/texture_image/texture2d.h"

#include <algorithm>

#include "arc_tool/texture_image/d3d_format_names.h"
#include "arc_tool/texture_image/float_image.h"
#include "arc_tool/texture_image/resize_filters.h"
#include "arc_tool/texture_image/tga_reader.h"
#include "arc_tool/xbox_texture/texel_convert.h"
#include "arc_tool/xbox_texture/tiling.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace texture_image {
namespace {

using namespace xbox_texture;

constexpr std::string_view kDefaultFormatName = "D3DFMT_A8R8G8B8";
// Texels of one-bit alpha are set above this value when a level is encoded.
constexpr float kLevelAlphaThreshold = 0.5f;

// Conversion flags for writing a level of the target format word.
std::uint32_t LevelCopyFlags(std::uint32_t& target) {
    // Two format words get their endian field set to 0 and take kCopyYuvAlternative. Because
    // target is changed in place, the caller uses the adjusted word for both copying and tiling.
    if (target == 0x1A20004C || target == 0x1A20004B) {
        target = WithFormatEndian(target, 0);
        return kCopyYuvAlternative;
    }
    if (target == 0x1A200053 || target == 0x1A200054) return kCopySourcePremultiplied;
    return 0;
}

// Views the float texels as bytes, four per float. The view is taken again after each ResizeImage
// instead of being held across one.
std::span<const std::uint8_t> TexelBytes(const SourceImage& image) {
    return {reinterpret_cast<const std::uint8_t*>(image.texels.data()), image.texels.size() * sizeof(float)};
}

}  // namespace

// Takes the format word from the table row that PrepareTextureImage chose, so formatIndex must
// already be a valid row. Linear names clear the tiled bit, and noPackedMips and hasBorder become
// header flags.
Status CTexture2D::SetTextureHeader(XboxTextureHeader& header, std::uint64_t& base_size,
                                    std::uint64_t& mip_size, bool is_signed) {
    (void)is_signed;  // no signed formats are built
    std::uint32_t format = D3dFormatNames()[static_cast<std::size_t>(formatIndex)].format;
    if (isLinear) format &= ~kFormatTiledBit;
    const std::uint32_t flags = (noPackedMips ? kHeaderNoPackedMips : 0) | (hasBorder ? kHeaderBorder : 0);
    FillXboxTextureHeader(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                          static_cast<std::uint32_t>(levelCount), 0, format, 0, flags, baseOffset, mipOffset,
                          0, header, base_size, mip_size);
    return kStatusOk;
}

Status PrepareTextureImage(CTexture2D& texture, std::span<const std::uint8_t> tga) {
    // The memory a texture takes grows with its texels: refuse what this program cannot hold
    // before taking any of it.
    std::uint32_t tga_width = 0, tga_height = 0;
    // ReadTgaSize only reads the header, so a file too short for one skips this check and is left
    // to LoadSourceImages. The 64-bit product cannot overflow even at 65535 x 65535. The loaded
    // size is set so the caller can report what was refused.
    if (ReadTgaSize(tga, tga_width, tga_height) && std::uint64_t{tga_width} * tga_height > kMaxImageTexels) {
        texture.loadedWidth = tga_width;
        texture.loadedHeight = tga_height;
        return kStatusInvalidArg;
    }
    Status status = LoadSourceImages(texture.image, tga, texture.alphaTga, texture.filter, texture.colorKey);
    if (!Succeeded(status)) return status;
    texture.loadedWidth = texture.image.width;
    texture.loadedHeight = texture.image.height;

    // Reset so values from an earlier call on this texture do not carry over.
    if (texture.formatName.empty()) texture.formatName = kDefaultFormatName;
    texture.isLinear = false;
    texture.formatIndex = 0;
    // Row 0 names no format that could be built.
    if (!Succeeded(ParseD3dFormatName(texture.formatName, texture.isLinear, texture.formatIndex)) ||
        texture.formatIndex == 0)
        return kStatusFail;

    // If either size is unset or negative, both take the image's size: a width of 256 with a
    // height of 0 becomes the image's own width and height.
    if (texture.width <= 0 || texture.height <= 0) {
        texture.width = static_cast<int>(texture.image.width);
        texture.height = static_cast<int>(texture.image.height);
    }
    if (std::uint64_t(texture.width) * std::uint64_t(texture.height) > kMaxImageTexels) return kStatusInvalidArg;

    // The chain runs down to one texel on the longer side. For 300 x 64, Log2Floor(300) is 8, so
    // at most 9 levels are kept.
    const int full_chain =
        static_cast<int>(Log2Floor(static_cast<std::uint64_t>(std::max(texture.width, texture.height)))) + 1;
    if (texture.levelCount < 1) texture.levelCount = 1;
    if (texture.levelCount > full_chain) texture.levelCount = full_chain;

    // This is the only resampling that uses the texture's own filter and colour key; every later
    // level uses the box filter.
    return ResizeImage(texture.image, static_cast<std::uint32_t>(texture.width),
                       static_cast<std::uint32_t>(texture.height), texture.filter, texture.colorKey);
}

Status BuildTextureLevels(CTexture2D& texture, std::vector<std::uint8_t>& texture_data) {
    XboxTextureHeader header;
    std::uint64_t base_size = 0, mip_size = 0;
    Status status = texture.SetTextureHeader(header, base_size, mip_size, false);
    if (!Succeeded(status)) return status;
    XboxLevelDesc top;
    GetXboxTextureLevelDesc(header, 0, top);
    const bool tiled = FormatIsTiled(top.format);

    std::vector<std::uint8_t> data, staging;
    // Staging is needed only for tiled formats. A failed TryResize becomes kStatusOutOfMemory.
    if (!TryResize(data, base_size + mip_size) || (tiled && !TryResize(staging, base_size + mip_size)))
        return kStatusOutOfMemory;

    std::uint32_t target = top.format & ~kFormatTiledBit;
    const std::uint32_t flags = LevelCopyFlags(target);
    const auto width = static_cast<std::uint32_t>(texture.width),
               height = static_cast<std::uint32_t>(texture.height);
    for (std::uint32_t level = 0; level < static_cast<std::uint32_t>(texture.levelCount); ++level) {
        XboxLevelDesc desc;
        GetXboxTextureLevelDesc(header, level, desc);
        std::uint64_t offset = GetXboxMipLevelOffset(header, 0, level);
        // Levels after the first sit in the mip data, which follows the base data when there is
        // any; with no mip data the offset is used as given.
        if (level > 0 && mip_size > 0) offset += base_size;
        if (offset > data.size()) return kStatusFail;

        // Each level is made from the one before it.
        status = ResizeImage(texture.image, desc.width, desc.height, kFilterBox, 0);
        if (!Succeeded(status)) return status;
        const std::span<std::uint8_t> out =
            tiled ? std::span<std::uint8_t>(staging) : std::span(data).subspan(offset);
        // The source pitch is width x 16 bytes: four floats of four bytes for each texel.
        status = CopyXboxSurface(out, desc.row_pitch, desc.width, desc.height, target, Point{},
                                 TexelBytes(texture.image), desc.width * 16, kFormatFloatRgba, std::nullopt,
                                 flags, kLevelAlphaThreshold);
        if (!Succeeded(status)) return status;
        if (tiled) {
            status = TileXboxTextureLevel(width, height, level, FormatNumber(target), 0, data, offset,
                                          Point{}, staging, desc.row_pitch, std::nullopt);
            if (!Succeeded(status)) return status;
        }
    }
    // The caller's vector is replaced only when every level succeeded, and is otherwise left as it
    // was.
    texture_data = std::move(data);
    return kStatusOk;
}

Status LoadTextureFromTga(CTexture2D& texture, std::span<const std::uint8_t> tga,
                          std::vector<std::uint8_t>& texture_data) {
    texture.isSigned = false;
    const Status status = PrepareTextureImage(texture, tga);
    if (!Succeeded(status)) return status;
    return BuildTextureLevels(texture, texture_data);
}

}  // namespace texture_image
