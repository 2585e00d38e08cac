// Xbox TEX textures built in the tests: a known top-level image encoded and tiled into place with
// the Xbox 360 texture services, behind an RE5 or RE6 header written byte by byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace xbox_tex_test {

using Bytes = std::vector<std::uint8_t>;

struct TexSpec {
    int layout;            // 0 RE5, 1 RE6
    std::uint8_t type;     // the header's type byte
    std::uint32_t format;  // linear format word of the type
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t levels;
};

// A smooth image with some alpha, width x height pixels of the bytes blue, green, red, alpha.
Bytes PatternImage(std::uint32_t width, std::uint32_t height);

// The texture: header, then the level data of FillXboxTextureHeader's size with the image
// encoded and tiled as level 0 (the other levels zero).
Bytes MakeXboxTex(const TexSpec& spec, std::span<const std::uint8_t> bgra);

// What a decoder makes of the image once encoded in the format: the image itself for A8R8G8B8,
// else the encoded blocks decoded again, cropped to width x height.
Bytes EncodedAndDecoded(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> bgra);

// The blocks (or texels) of one level of tiled texture data in plain rows, found by tiling a
// surface of numbered elements with the services and reading where each number landed.
Bytes LevelElements(std::span<const std::uint8_t> data, std::uint32_t format, std::uint32_t width,
                    std::uint32_t height, std::uint32_t level, std::uint64_t level_offset);

// Plain rows of the format's elements decoded to width x height BGRA pixels.
Bytes DecodeElements(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> elements);

}  // namespace xbox_tex_test
