/*
 * Reads big-endian Xbox 360 TEX files in the RE5 or RE6 header layout and converts their top level
 * to a 32-bit TGA and an info text. ReadXboxTexInfo checks the magic, reads the header for the
 * layout, and maps the type byte to a linear format word. It also validates the level offsets and
 * sizes and works out the untiled buffer geometry and any mip tail position. The later steps run
 * in order on what it fills: ParseXboxTexHeader copies the top level's bytes, UntileTexImage makes
 * them linear, and DecodeTexImage turns them into cropped BGRA. ConvertXboxTexBytesToTga chains
 * these steps and treats a failure with an empty message as "not a texture".
 */
#include "arc_tool/converters/xbox_tex/xbox_tex_extraction.h"

#include <algorithm>
#include <array>
#include <optional>

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/tex_dds/tex_header.h"
#include "arc_tool/texture_image/source_image.h"
#include "arc_tool/texture_image/tga_writer.h"
#include "arc_tool/xbox_texture/texel_convert.h"
#include "arc_tool/xbox_texture/texture_layout.h"
#include "arc_tool/xbox_texture/tiling.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace {

// Format words of the textures converted, in their linear form.
constexpr std::uint32_t kFormatDxt1 = 0x1A200052;
constexpr std::uint32_t kFormatDxt5 = 0x1A200054;
constexpr std::uint32_t kFormatDxt5a = 0x1A20007B;
constexpr std::uint32_t kFormatCtx1 = 0x1A20007C;
constexpr std::uint32_t kFormatA8R8G8B8 = 0x18280086;
constexpr std::uint32_t kFormatR32f = 0x2DA2AAA4;

// Compared at offset 0; a mismatch returns false with an empty message, which the caller takes to
// mean the data is no TEX.
constexpr std::array<std::uint8_t, 4> kBigEndianTexMagic = {0x00, 0x58, 0x45, 0x54};

// RE5 headers give the level count by where the first level starts: one offset per level from 40.
constexpr std::uint32_t kRe5FirstLevelAfterOneOffset = 44;

// Maps a header type byte to a linear format word; several RE6 types share one format.
struct TypeFormat {
    std::uint8_t type;
    std::uint32_t format;
};

constexpr TypeFormat kRe5Types[] = {
    {0x52, kFormatDxt1}, {0x54, kFormatDxt5},     {0x7B, kFormatDxt5a},
    {0x7C, kFormatCtx1}, {0x86, kFormatA8R8G8B8},
};

// kFormatR32f is listed, but GeometryOf has no case for it, so such textures are refused later as
// not supported.
constexpr TypeFormat kRe6Types[] = {
    {0x13, kFormatDxt1},  {0x14, kFormatDxt1}, {0x17, kFormatDxt5}, {0x18, kFormatDxt5}, {0x1F, kFormatDxt5},
    {0x23, kFormatDxt5},  {0x25, kFormatDxt5}, {0x2A, kFormatDxt5}, {0x2B, kFormatDxt5}, {0x2F, kFormatDxt5},
    {0x19, kFormatDxt5a}, {0x1E, kFormatCtx1}, {0x0E, kFormatR32f},
};

// Geometry of the untiled buffer: a fixed row pitch of 800 blocks or 3200 texels, widened for
// wider textures, and a size of the larger side times bytes per row of texels.
struct BufferGeometry {
    std::uint32_t rowPitch;
    std::uint32_t blockBytes;
    std::uint32_t bytesPerSide;
    bool blocks;  // 4 x 4 blocks, else single texels
};

// For blocks, rowPitch is 800 blocks times the block bytes (800 * 8 = 6400 for DXT1), and
// bytesPerSide is that per texel row (6400 / 4 = 1600); for 4-byte texels both are 3200 * 4 =
// 12800.
std::optional<BufferGeometry> GeometryOf(std::uint32_t format) {
    switch (format) {
        case kFormatDxt1:
        case kFormatDxt5a:
        case kFormatCtx1:
            return BufferGeometry{6400, 8, 1600, true};
        case kFormatDxt5:
            return BufferGeometry{12800, 16, 3200, true};
        case 0x1A200186:
        case 0x18280186:
        case 0x1A200086:
        case kFormatA8R8G8B8:
            return BufferGeometry{12800, 4, 12800, false};
        default:
            return std::nullopt;
    }
}

struct HeaderFields {
    std::uint16_t width, height;
    std::uint8_t levelCount, texType;
    std::uint32_t firstImageOffset;
};

std::optional<HeaderFields> ReadHeaderFields(std::span<const std::uint8_t> data, int tex_format) {
    if (tex_format == kTexLayoutRe5) {
        const std::optional<TexHeaderRe5> header = ReadTexHeaderRe5(data, true);
        const std::optional<std::uint32_t> first = ReadTexLevelOffset(data, kTexLayoutRe5, 0, true);
        if (!header || !first) return std::nullopt;
        // One 4-byte offset per level starting at 40 puts level 0's data at 44 + 4 * (levels - 1),
        // so 44 gives 1 level and 48 gives 2.
        const auto levels = static_cast<std::uint8_t>(((*first - kRe5FirstLevelAfterOneOffset) >> 2) + 1);
        return HeaderFields{header->Width, header->Height, levels,
                            static_cast<std::uint8_t>(header->Textype & 0xFF), *first};
    }
    const std::optional<TexHeaderRe6> header = ReadTexHeaderRe6(data, true);
    const std::optional<std::uint32_t> first = ReadTexLevelOffset(data, kTexLayoutRe6, 0, true);
    if (!header || !first) return std::nullopt;
    // RE6 keeps width and height packed in SizeBits, unpacked by Re6Width and Re6Height.
    return HeaderFields{static_cast<std::uint16_t>(Re6Width(header->SizeBits)),
                        static_cast<std::uint16_t>(Re6Height(header->SizeBits)), header->Mips,
                        header->Textype, *first};
}

}  // namespace

bool ReadXboxTexInfo(XboxTexInfo& info, std::span<const std::uint8_t> data, int tex_format,
                     const std::string& name, std::string& message) {
    using namespace xbox_texture;
    message.clear();
    if (data.size() < kBigEndianTexMagic.size() ||
        !std::equal(kBigEndianTexMagic.begin(), kBigEndianTexMagic.end(), data.begin()))
        return false;

    // Any tex_format other than RE5 is read as RE6.
    const int layout = tex_format == kTexLayoutRe5 ? kTexLayoutRe5 : kTexLayoutRe6;
    const std::optional<HeaderFields> fields = ReadHeaderFields(data, layout);
    if (!fields) {
        message = FormattedText("Error: %s is too short for its TEX header. TGA conversion failed.\n",
                                name.c_str());
        return false;
    }
    // Reset so fields from an earlier call, such as secondImageOffset or the tail position, never
    // carry over.
    info = XboxTexInfo{};
    info.width = fields->width;
    info.height = fields->height;
    info.levelCount = fields->levelCount;
    info.texType = fields->texType;
    info.firstImageOffset = fields->firstImageOffset;

    const std::span<const TypeFormat> types = layout == kTexLayoutRe5
                                                  ? std::span<const TypeFormat>(kRe5Types)
                                                  : std::span<const TypeFormat>(kRe6Types);
    const auto type = std::find_if(types.begin(), types.end(),
                                   [&](const TypeFormat& row) { return row.type == info.texType; });
    if (type == types.end()) {
        message = FormattedText(
            "Error: Unrecognized texture format detected. Type is %i. File is %s. TGA conversion failed.\n",
            info.texType, name.c_str());
        return false;
    }
    info.format = type->format;

    // A second offset exists only with two or more levels, and it may not precede the first.
    if (info.levelCount >= 2) {
        const std::optional<std::uint32_t> second =
            ReadTexLevelOffset(data, static_cast<TexLayout>(layout), 1, true);
        if (!second) {
            message = FormattedText("Error: %s is too short for its TEX header. TGA conversion failed.\n",
                                    name.c_str());
            return false;
        }
        info.secondImageOffset = *second;
        if (info.secondImageOffset < info.firstImageOffset) {
            message = FormattedText(
                "Error: Position of first Mip is earlier than primary image data in %s.\n", name.c_str());
            return false;
        }
    }

    const std::optional<BufferGeometry> geometry = GeometryOf(info.format);
    if (!geometry) {
        message = FormattedText("Error: Failed to convert %s to TGA. DXT Format not supported yet.\n",
                                name.c_str());
        return false;
    }
    // The first level must start inside the data; an offset equal to the size would leave no bytes
    // at all.
    if (info.firstImageOffset >= data.size()) {
        message = FormattedText(
            "Error: Tried to convert %s to TGA, but image data pos value is invalid. Probably incorrectly "
            "read.\n",
            name.c_str());
        return false;
    }
    // Unlike the first offset, the second may equal the size.
    if (info.levelCount >= 2 && info.secondImageOffset > data.size()) {
        message = FormattedText("Error: Position of first Mip lies past the end of %s.\n", name.c_str());
        return false;
    }
    if (info.width == 0 || info.height == 0) {
        message = FormattedText("Error: %s has a texture size of %ux%u. TGA conversion failed.\n",
                                name.c_str(), info.width, info.height);
        return false;
    }

    const std::uint32_t block_side = geometry->blocks ? 4 : 1;
    info.blockBytes = geometry->blockBytes;
    // Rounded up, e.g. a 10 x 6 DXT1 texture is 3 x 2 blocks.
    info.widthInBlocks = (info.width + block_side - 1) / block_side;
    info.heightInBlocks = (info.height + block_side - 1) / block_side;
    // Widened past the fixed pitch for wide textures, e.g. DXT1 at width 4096 needs 1024 * 8 =
    // 8192 > 6400.
    info.rowPitch = std::max(geometry->rowPitch, info.widthInBlocks * info.blockBytes);
    // E.g. DXT1 256 x 128: max(256 * 1600, 6400 * 32) = max(409600, 204800) = 409600 bytes.
    info.bufferSize = std::max(std::uint32_t{std::max(info.width, info.height)} * geometry->bytesPerSide,
                               info.rowPitch * info.heightInBlocks);

    // A texture small enough for its top level to share the packed mip tail keeps that level at
    // its place in the tail, where the way back writes it too.
    if (GetPackedMipTailBaseLevel(info.width, info.height, false) == 0) {
        // The tail position is given in texels and divided by the block side to get blocks.
        const TailPosition tail = GetXboxMipTailPosition(info.width, info.height, 0);
        info.tailX = tail.x / block_side;
        info.tailY = tail.y / block_side;
    }

    // The top level is the base data of the tiled texture, as far as the resource holds it; it
    // must reach every block the untiling reads.
    XboxTextureHeader header;
    std::uint64_t base_size = 0, mip_size = 0;
    // Only base_size is used here; at least one level is passed so a zero level count still yields
    // a layout.
    FillXboxTextureHeader(info.width, info.height, std::max<std::uint32_t>(1, info.levelCount), 0,
                          info.format | kFormatTiledBit, 0, 0, 0, kMipsAfterBase, 0, header, base_size,
                          mip_size);
    const std::uint64_t available = data.size() - info.firstImageOffset;
    const std::uint64_t top_size = std::min(base_size, available);
    // The tiled extent of a surface reaching the tail offset plus the level's blocks must fit both
    // the base size and what the file still holds.
    const std::uint64_t needed = TiledSurfaceExtent(
        info.tailX + info.widthInBlocks, info.tailY + info.heightInBlocks, Log2ElementSize(info.blockBytes));
    if (needed > top_size) {
        message = FormattedText(
            "Error: The image data of %s is shorter than its %ux%u texture. TGA conversion failed.\n",
            name.c_str(), info.width, info.height);
        return false;
    }
    info.topSize = top_size;
    return true;
}

bool ParseXboxTexHeader(XboxTexInfo& info, std::span<const std::uint8_t> data, int tex_format,
                        const std::string& name, std::vector<std::uint8_t>& image, std::string& message) {
    if (!ReadXboxTexInfo(info, data, tex_format, name, message)) return false;
    // In range: ReadXboxTexInfo ensured the offset lies inside data and topSize is at most the
    // bytes after it.
    const auto top = data.subspan(info.firstImageOffset, static_cast<std::size_t>(info.topSize));
    image.assign(top.begin(), top.end());
    return true;
}

// Only the five extracted formats have names; any other gives an empty name.
std::string_view XboxTexFormatName(std::uint32_t format) {
    switch (format) {
        case kFormatDxt1:
            return "DXT1";
        case kFormatDxt5:
            return "DXT5";
        case kFormatDxt5a:
            return "DXT5A";
        case kFormatCtx1:
            return "CTX1";
        case kFormatA8R8G8B8:
            return "RGBA";
        default:
            return {};
    }
}

bool UntileTexImage(const XboxTexInfo& info, std::vector<std::uint8_t>& image, const std::string& name,
                    std::string& message) {
    using namespace xbox_texture;
    std::vector<std::uint8_t> untiled;
    if (!texture_image::TryResize(untiled, info.bufferSize)) {
        message = FormattedText("Error: Not enough memory to convert %s to TGA.\n", name.c_str());
        return false;
    }
    // Blocks of the top level, shifted by its tail position, which is zero unless the level sits
    // in the mip tail.
    const Rect level{info.tailX, info.tailY, info.tailX + info.widthInBlocks,
                     info.tailY + info.heightInBlocks};
    // The rectangle's far corner doubles as the surface size, and the level lands at the linear
    // buffer's origin with rowPitch between rows.
    const Status status = UntileXboxSurface(untiled, info.rowPitch, Point{}, image, level.right, level.bottom,
                                            level, info.blockBytes);
    if (status != kStatusOk) {
        message = FormattedText(
            "Error: The image data of %s is shorter than its %ux%u texture. TGA conversion failed.\n",
            name.c_str(), info.width, info.height);
        return false;
    }
    // From here on, image holds rows rowPitch bytes apart, the pitch DecodeTexImage reads with.
    image = std::move(untiled);
    return true;
}

bool DecodeTexImage(const XboxTexInfo& info, std::span<const std::uint8_t> image, const std::string& name,
                    std::vector<std::uint8_t>& bgra, std::string& message) {
    using namespace xbox_texture;
    // Block formats are decoded whole blocks at a time into a padded image, then cropped.
    // (A8R8G8B8, the one format of texels, has 4 bytes an element; blocks have 8 or 16.)
    const std::uint32_t block_side = info.blockBytes == 4 ? 1 : 4;
    // Whole blocks, e.g. 10 x 6 DXT1 decodes to 12 x 8 before cropping.
    const std::uint32_t padded_width = info.widthInBlocks * block_side,
                        padded_height = info.heightInBlocks * block_side;
    std::vector<std::uint8_t> padded;
    if (!texture_image::TryResize(padded, std::uint64_t{padded_width} * padded_height * 4)) {
        message = FormattedText("Error: Not enough memory to convert %s to TGA.\n", name.c_str());
        return false;
    }
    const Status status =
        CopyXboxSurface(padded, padded_width * 4, padded_width, padded_height, kFormatA8R8G8B8Le, Point{},
                        image, info.rowPitch, info.format, std::nullopt, 0, 0.0f);
    if (status != kStatusOk) {
        message = FormattedText("Error: Failed to convert %s to TGA.\n", name.c_str());
        return false;
    }
    // When the size is already a whole number of blocks, the padded buffer is the result as is.
    if (padded_width == info.width && padded_height == info.height) {
        bgra = std::move(padded);
        return true;
    }
    bgra.resize(std::size_t{info.width} * info.height * 4);
    for (std::uint32_t y = 0; y < info.height; ++y) {
        const auto row = padded.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * padded_width * 4);
        std::copy(row, row + std::ptrdiff_t{info.width} * 4,
                  bgra.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * info.width * 4));
    }
    return true;
}

std::string XboxTexInfoText(const XboxTexInfo& info) {
    // CRLF line ends; Mips appears only with more than one level, and Textype is written in
    // decimal.
    std::string text = "TEX\r\n";
    text += FormattedText("Width=%i\r\nHeight=%i\r\n", info.width, info.height);
    text += "Format=";
    text += XboxTexFormatName(info.format);
    text += "\r\n";
    if (info.levelCount > 1) text += FormattedText("Mips=%i\r\n", info.levelCount);
    text += FormattedText("Textype=%i\r\n", info.texType);
    return text;
}

XboxTexToTgaResult ConvertXboxTexBytesToTga(std::span<const std::uint8_t> data, int tex_format,
                                            const std::string& name) {
    XboxTexToTgaResult result;
    XboxTexInfo info;
    std::vector<std::uint8_t> image, bgra;
    if (!ParseXboxTexHeader(info, data, tex_format, name, image, result.message)) {
        // Only a magic mismatch leaves the message empty; every other refusal explains itself.
        result.outcome = result.message.empty() ? XboxTexToTgaResult::Outcome::kNotTexture
                                                : XboxTexToTgaResult::Outcome::kRefused;
        return result;
    }
    if (!UntileTexImage(info, image, name, result.message) ||
        !DecodeTexImage(info, image, name, bgra, result.message)) {
        result.outcome = XboxTexToTgaResult::Outcome::kRefused;
        return result;
    }
    // Encoded from the cropped BGRA at the header's width and height.
    result.tga = texture_image::EncodeTga32(info.width, info.height, bgra);
    result.infoText = XboxTexInfoText(info);
    result.outcome = XboxTexToTgaResult::Outcome::kConverted;
    return result;
}
