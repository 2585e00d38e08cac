/*
 * Builds test fixtures for Xbox TEX textures: a BGRA pattern image, a format's encoded elements
 * and their decoded image, a whole big-endian TEX file, and the plain element rows of tiled data.
 * EncodeElements and DecodeElements both go through CopyXboxSurface, in opposite directions, and
 * EncodedAndDecoded chains the two so a test knows what a lossy format should decode to.
 * MakeXboxTex writes the header by hand, takes the level sizes and offsets from
 * FillXboxTextureHeader, and tiles the encoded image as level 0 with TileXboxTextureLevel.
 * LevelElements tiles numbered elements with the same call and reads back where each number
 * landed, so it follows the tiling without reimplementing it.
 */
#include "arc_tool/converters/xbox_tex/tests/xbox_tex_test_support.h"

#include <algorithm>
#include <stdexcept>

#include "arc_tool/byte_order.h"
#include "arc_tool/xbox_texture/texel_convert.h"
#include "arc_tool/xbox_texture/texture_layout.h"
#include "arc_tool/xbox_texture/tiling.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_tex_test {
namespace {

using namespace xbox_texture;

// Format word that CopyXboxSurface is given for the plain 4-byte BGRA side of each conversion.
constexpr std::uint32_t kBgra = 0x18280006;

struct ElementShape {
    std::uint32_t side;   // texels a block is wide and high
    std::uint32_t bytes;  // of one element
};

ElementShape ShapeOf(std::uint32_t format) {
    const FormatInfo& info = GetFormatInfo(FormatNumber(format));
    return {info.block_width, info.BytesPerBlock()};
}

// Rounds up to whole blocks, e.g. 10 texels with a side of 4 need 3 blocks.
std::uint32_t Blocks(std::uint32_t texels, std::uint32_t side) {
    return (texels + side - 1) / side;
}

// Throws, so any failing service call stops the test instead of leaving a half-filled buffer.
void Check(Status status, const char* what) {
    if (status != kStatusOk) throw std::runtime_error(what);
}

}  // namespace

Bytes PatternImage(std::uint32_t width, std::uint32_t height) {
    Bytes image(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &image[(std::size_t{y} * width + x) * 4];
            // std::max keeps the divisor at least 1 for a width or height of 1; with width 5, x =
            // 4 gives 4 * 255 / 4 = 255.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1u, width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1u, height - 1));
            p[2] = static_cast<std::uint8_t>(128 + (x + y) % 64);
            p[3] = static_cast<std::uint8_t>(255 - (x * 3 + y * 5) % 96);
        }
    }
    return image;
}

Bytes EncodeElements(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> bgra) {
    const ElementShape shape = ShapeOf(format);
    // Rows of whole blocks, e.g. width 10 with a side of 4 and 8-byte elements gives 3 * 8 = 24
    // bytes.
    const std::uint32_t pitch = Blocks(width, shape.side) * shape.bytes;
    Bytes elements(std::size_t{pitch} * Blocks(height, shape.side));
    Check(CopyXboxSurface(elements, pitch, width, height, format, Point{}, bgra, width * 4, kBgra,
                          std::nullopt, 0, 0.5f),
          "encode");
    return elements;
}

Bytes DecodeElements(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> elements) {
    const ElementShape shape = ShapeOf(format);
    // Decoding writes whole blocks, so the target is padded to a multiple of the side and cropped
    // row by row below.
    const std::uint32_t padded_width = Blocks(width, shape.side) * shape.side;
    const std::uint32_t padded_height = Blocks(height, shape.side) * shape.side;
    Bytes padded(std::size_t{padded_width} * padded_height * 4);
    Check(CopyXboxSurface(padded, padded_width * 4, padded_width, padded_height, kBgra, Point{}, elements,
                          Blocks(width, shape.side) * shape.bytes, format, std::nullopt, 0, 0.0f),
          "decode");
    Bytes image;
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto row = padded.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * padded_width * 4);
        image.insert(image.end(), row, row + std::ptrdiff_t{width} * 4);
    }
    return image;
}

Bytes EncodedAndDecoded(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> bgra) {
    return DecodeElements(format, width, height, EncodeElements(format, width, height, bgra));
}

Bytes MakeXboxTex(const TexSpec& spec, std::span<const std::uint8_t> bgra) {
    XboxTextureHeader header;
    std::uint64_t base_size = 0, mip_size = 0;
    FillXboxTextureHeader(spec.width, spec.height, spec.levels, 0, spec.format | kFormatTiledBit, 0, 0, 0,
                          kMipsAfterBase, 0, header, base_size, mip_size);

    // Fixed part of 40 (RE5) or 16 (RE6) bytes plus one 4-byte offset per level, e.g. RE6 with 3
    // levels gives 16 + 12 = 28.
    const std::uint32_t header_size = (spec.layout == 0 ? 40 : 16) + 4u * spec.levels;
    Bytes tex(header_size, 0);
    // The same four bytes ReadXboxTexInfo compares at the start of a file.
    tex[0] = 0x00, tex[1] = 0x58, tex[2] = 0x45, tex[3] = 0x54;
    byte_order::StoreBe32(&tex[4], 0x01020304);  // carried through
    if (spec.layout == 0) {
        tex[8] = spec.levels;
        byte_order::StoreBe16(&tex[12], spec.width);
        byte_order::StoreBe16(&tex[14], spec.height);
        byte_order::StoreBe32(&tex[20], spec.type);
    } else {
        // Packs height / 2 above bit 12 and width / 4 below it into bytes 8 to 10, e.g. 64 x 32
        // gives (16 << 12) | 16 = 0x010010.
        const std::uint32_t v = (std::uint32_t{spec.height} / 2) << 12 | spec.width / 4;
        tex[8] = static_cast<std::uint8_t>(v >> 16), tex[9] = static_cast<std::uint8_t>(v >> 8);
        tex[10] = static_cast<std::uint8_t>(v), tex[11] = spec.levels;
        tex[12] = 0xB3, tex[13] = 0xB2, tex[14] = spec.type, tex[15] = 0xB1;
    }
    // The offset table starts right after the fixed part.
    const std::uint32_t table = spec.layout == 0 ? 40 : 16;
    // Level 0's offset is where the data starts (a small texture keeps level 0 in the mip tail
    // inside that data); the others point at their levels.
    for (std::uint32_t level = 0; level < spec.levels; ++level) {
        std::uint64_t offset = level == 0 ? 0 : GetXboxMipLevelOffset(header, 0, level);
        // When there is mip data, base_size is added so that every offset counts from the start of
        // the combined base-and-mip block written after the header.
        if (level > 0 && mip_size > 0) offset += base_size;
        byte_order::StoreBe32(&tex[table + 4 * level], static_cast<std::uint32_t>(header_size + offset));
    }

    // Zero-filled, so every level other than 0 stays zero.
    Bytes data(base_size + mip_size, 0);
    const ElementShape shape = ShapeOf(spec.format);
    const Bytes elements = EncodeElements(spec.format, spec.width, spec.height, bgra);
    // Level 0 goes to its own offset in the header's layout, which for a small texture lies inside
    // the mip tail.
    Check(TileXboxTextureLevel(spec.width, spec.height, 0, FormatNumber(spec.format), 0, data,
                               GetXboxMipLevelOffset(header, 0, 0), Point{}, elements,
                               Blocks(spec.width, shape.side) * shape.bytes, std::nullopt),
          "tile");
    tex.insert(tex.end(), data.begin(), data.end());
    return tex;
}

Bytes LevelElements(std::span<const std::uint8_t> data, std::uint32_t format, std::uint32_t width,
                    std::uint32_t height, std::uint32_t level, std::uint64_t level_offset) {
    const ElementShape shape = ShapeOf(format);
    const std::uint32_t level_width = std::max(1u, width >> level),
                        level_height = std::max(1u, height >> level);
    const std::uint32_t columns = Blocks(level_width, shape.side), rows = Blocks(level_height, shape.side);
    // Each element's first 4 bytes hold its index plus one, little-endian, so zero marks a place
    // no element was tiled to; this needs elements of at least 4 bytes.
    Bytes numbered(std::size_t{columns} * rows * shape.bytes, 0);
    for (std::uint32_t i = 0; i < columns * rows; ++i)
        byte_order::StoreLe32(&numbered[i * shape.bytes], i + 1);
    // Same size as data, so an offset in tiled is the same place in data.
    Bytes tiled(data.size(), 0);
    Check(TileXboxTextureLevel(width, height, level, FormatNumber(format), 0, tiled, level_offset, Point{},
                               numbered, columns * shape.bytes, std::nullopt),
          "tile numbers");
    Bytes elements(numbered.size(), 0);
    // For each element-sized slot, the number found there says where data's element belongs in
    // plain rows, e.g. number 3 at offset 64 sends data[64..] to element 2.
    for (std::size_t at = 0; at + shape.bytes <= tiled.size(); at += shape.bytes) {
        const std::uint32_t number = byte_order::LoadLe32(&tiled[at]);
        if (number == 0) continue;
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), shape.bytes,
                    elements.begin() + static_cast<std::ptrdiff_t>(std::size_t{number - 1} * shape.bytes));
    }
    return elements;
}

}  // namespace xbox_tex_test
