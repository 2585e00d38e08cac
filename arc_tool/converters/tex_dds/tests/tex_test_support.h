// Textures and DDS images laid out byte by byte in the tests, independently of the converter's
// own header writers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tex_test {

using Bytes = std::vector<std::uint8_t>;

// Writes v one byte at a time, most significant byte first when big and least significant first
// otherwise. For example, 0x01020304 becomes 01 02 03 04 when big and 04 03 02 01 when not.
inline void Put32(Bytes& out, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
}
// Same scheme for 16 bits: 0x1234 becomes 12 34 when big and 34 12 when not.
inline void Put16(Bytes& out, std::uint16_t v, bool big) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(v >> (big ? 8 - 8 * i : 8 * i)));
}
// The float's bit pattern is copied out with memcpy and written as one 32-bit word, so big
// reverses its four bytes like any other field's.
inline void PutFloat(Bytes& out, float f, bool big) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(out, bits, big);
}
// Bytes 0-2 promote to int and fit after shifting; byte 3 is widened to uint32 first, so a top bit
// set does not shift into the sign of an int.
inline std::uint32_t Le32(const Bytes& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}
inline std::uint32_t Be32(const Bytes& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
}

// Bytes of one level: 4 x 4 blocks of block_bytes (at least one), or texels of texel_bytes.
inline std::uint32_t LevelBytes(std::uint32_t width, std::uint32_t height, std::uint32_t level,
                                std::uint32_t block_bytes, std::uint32_t texel_bytes) {
    // Each side halves once per level but never drops below 1. For example, a 16 x 8 DXT1 image
    // (block_bytes 8) takes 4 * 2 * 8 = 64 bytes at level 0. At level 3 it is 2 x 1, one block, 8
    // bytes.
    const std::uint32_t w = std::max<std::uint32_t>(width >> level, 1),
                        h = std::max<std::uint32_t>(height >> level, 1);
    return block_bytes != 0 ? ((w + 3) / 4) * ((h + 3) / 4) * block_bytes : w * h * texel_bytes;
}

// Level data of a texture: a recognisable byte pattern of the levels' whole size.
inline Bytes LevelData(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                       std::uint32_t block_bytes, std::uint32_t texel_bytes, std::uint32_t seed = 1) {
    Bytes data;
    // The seed is mixed into the starting state, so textures built with different seeds get
    // different byte patterns.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::uint32_t size = LevelBytes(width, height, level, block_bytes, texel_bytes);
        for (std::uint32_t i = 0; i < size; ++i) {
            // Each byte is bits 16-23 of a state stepped by a multiply and add, so the sequence
            // depends only on the seed.
            state = state * 1103515245u + 12345u;
            data.push_back(static_cast<std::uint8_t>(state >> 16));
        }
    }
    return data;
}

// The first level starts right after the header; each later level starts where the previous one
// ends, with no entry for the end of the last. For example, header_length 24 with an 8 x 8 DXT1
// image of 2 levels gives offsets 24 and 56.
inline std::vector<std::uint32_t> Offsets(std::uint32_t header_length, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t levels,
                                          std::uint32_t block_bytes, std::uint32_t texel_bytes) {
    std::vector<std::uint32_t> offsets;
    std::uint32_t at = header_length;
    for (std::uint32_t level = 0; level < levels; ++level) {
        offsets.push_back(at);
        at += LevelBytes(width, height, level, block_bytes, texel_bytes);
    }
    return offsets;
}

// The filler fields default to distinct non-zero bytes, so each shows up at its own place. Type 19
// is one the converter maps to DXT1.
struct Re6Fields {
    std::uint32_t uint1 = 0x01020304;
    std::uint32_t width = 0, height = 0, levels = 1;
    std::uint8_t byte1 = 0x11, type = 19, byte2 = 0x22, byte3 = 0x33;
};

// An RE6/DMC4SE texture: a big-endian file holds every 4-byte group reversed.
inline Bytes Re6Texture(const Re6Fields& f, const Bytes& data, const std::vector<std::uint32_t>& offsets,
                        bool big) {
    Bytes out;
    Put32(out, 0x00584554, big);
    Put32(out, f.uint1, big);
    // The third word packs height * 2048 + width / 4 above a level byte. For example, 64 x 32 with
    // 3 levels gives (65536 + 16) << 8 | 3 = 0x1001003. The width is kept in quarters, so a width
    // that is not a multiple of 4 loses its remainder.
    Put32(out, ((f.height * 2048 + f.width / 4) << 8) | f.levels, big);
    // byte1 is the lowest byte and byte3 the highest, so a little-endian file stores byte1, type,
    // byte2, byte3 in that order, and a big-endian one stores them reversed.
    Put32(out, f.byte1 | (f.type << 8) | (f.byte2 << 16) | (std::uint32_t{f.byte3} << 24), big);
    for (std::uint32_t offset : offsets) Put32(out, offset, big);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

struct Re5Fields {
    // The type default is the number the converter reads as DXT1.
    std::uint32_t uint1 = 0xFFFFFFFE, uint2 = 7, type = 827611204, uint3 = 0x80000000;
    std::uint16_t width = 0, height = 0;
    std::uint8_t levels = 1, byte1 = 1, byte2 = 2, byte3 = 3;
    float float1 = 1.5f, float2 = -0.25f, float3 = 100.0f;
};

// An RE5 texture: a big-endian file holds every field reversed on its own, bytes 8-11 as they are.
inline Bytes Re5Texture(const Re5Fields& f, const Bytes& data, const std::vector<std::uint32_t>& offsets,
                        bool big) {
    Bytes out;
    Put32(out, 0x00584554, big);
    Put32(out, f.uint1, big);
    // These four bytes are pushed as they are, whatever big says, unlike every other field.
    out.insert(out.end(), {f.levels, f.byte1, f.byte2, f.byte3});
    Put16(out, f.width, big);
    Put16(out, f.height, big);
    Put32(out, f.uint2, big);
    Put32(out, f.type, big);
    PutFloat(out, f.float1, big);
    PutFloat(out, f.float2, big);
    PutFloat(out, f.float3, big);
    Put32(out, f.uint3, big);
    for (std::uint32_t offset : offsets) Put32(out, offset, big);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A plain DDS header with the fields the way back reads, then the data.
inline Bytes Dds(std::uint32_t width, std::uint32_t height, std::uint32_t mipmap_count, const char* four_cc,
                 std::uint32_t rgb_bits, const Bytes& data) {
    // The header follows the DDS layout. The size 124 and the flags come first, then height before
    // width. resize(28) zero-fills up to the mipmap count. resize(84) places the FourCC at 84 and
    // the bit count at 88. resize(128) zero-fills the rest of the header.
    Bytes out{'D', 'D', 'S', ' '};
    Put32(out, 124, false);
    Put32(out, 0x1007, false);
    Put32(out, height, false);
    Put32(out, width, false);
    out.resize(28);
    Put32(out, mipmap_count, false);
    out.resize(84);
    // Without a FourCC, four zero bytes are written, and the reader goes by rgb_bits alone.
    if (four_cc)
        out.insert(out.end(), four_cc, four_cc + 4);
    else
        Put32(out, 0, false);
    Put32(out, rgb_bits, false);
    out.resize(128);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace tex_test
