// Decoders of the Xbox 360 block formats.
#include "arc_tool/xbox_texture/block_codecs.h"

#include <algorithm>

#include "arc_tool/byte_order.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

using byte_order::LoadLe16;
using byte_order::LoadLe32;

// Expands a 5:6:5 word by dividing each field by its largest value, so 0xF800 gives red 1, green
// 0, blue 0; alpha is always 1.
RgbaF From565(std::uint16_t c) {
    return RgbaF{static_cast<float>(c >> 11) / 31.0f, static_cast<float>((c >> 5) & 63) / 63.0f,
                 static_cast<float>(c & 31) / 31.0f, 1.0f};
}

// Interpolates all four channels, alpha included: f = 0 gives a and f = 1 gives b.
RgbaF Lerp(const RgbaF& a, const RgbaF& b, float f) {
    return RgbaF{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

// An 8-byte colour block holds two little-endian 5:6:5 endpoints and then a 32-bit index word with
// two bits per texel, texel 0 in the lowest bits.
void DecodeColourBlock(const std::uint8_t* block, BlockTexels& texels) {
    const std::uint16_t c0 = LoadLe16(block), c1 = LoadLe16(block + 2);
    RgbaF palette[4];
    palette[0] = From565(c0);
    palette[1] = From565(c1);
    // Comparing the raw words as unsigned integers picks the mode: c0 > c1 gives four colours, and
    // any other pair gives three colours plus transparent black. For example, c0 == c1 takes the
    // three-colour branch.
    if (c0 > c1) {
        palette[2] = Lerp(palette[0], palette[1], 1.0f / 3.0f);
        palette[3] = Lerp(palette[0], palette[1], 2.0f / 3.0f);
    } else {
        palette[2] = Lerp(palette[0], palette[1], 0.5f);
        // All four channels are zero here, alpha included, so DXT1 texels with index 3 decode as
        // transparent.
        palette[3] = RgbaF{0, 0, 0, 0};
    }
    const std::uint32_t indices = LoadLe32(block + 4);
    // Texel i reads bits 2i and 2i+1, so texel 5 takes bits 10 and 11.
    for (unsigned i = 0; i < 16; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
}

// The sixteen 4-bit values of an explicit alpha block.
std::uint32_t ExplicitAlpha(const std::uint8_t* block, unsigned i) {
    // Two texels share a byte, with the even texel in the low nibble: texel 3 is the high nibble
    // of byte 1. Results range from 0 to 15.
    return (block[i / 2] >> (4 * (i % 2))) & 15;
}

// The sixteen palette values of an alpha block.
std::array<float, 16> AlphaValues(const std::uint8_t* block) {
    // Bytes 2 to 7 carry 48 bits of 3-bit indices. They are read as two 24-bit halves because
    // eight indices fill exactly 24 bits, so no index crosses the halves.
    const std::array<float, 8> palette = AlphaBlockPalette(block[0], block[1]);
    const std::uint32_t low = block[2] | (block[3] << 8) | (block[4] << 16);
    const std::uint32_t high = block[5] | (block[6] << 8) | (block[7] << 16);
    std::array<float, 16> values;
    for (unsigned i = 0; i < 16; ++i) {
        // Texels 0 to 7 come from the low half and 8 to 15 from the high half; texel 9 takes bits
        // 3 to 5 of high.
        const std::uint32_t bits = i < 8 ? low : high;
        values[i] = palette[(bits >> (3 * (i % 8))) & 7];
    }
    return values;
}

// Divides colour by alpha and clamps to 1, since colour stored with rounding can exceed alpha.
// Zero alpha leaves no colour to recover, so it becomes black instead of dividing by zero.
void Unpremultiply(BlockTexels& texels) {
    for (RgbaF& t : texels) {
        if (t.a == 0) {
            t.r = t.g = t.b = 0;
        } else {
            t.r = std::min(t.r / t.a, 1.0f);
            t.g = std::min(t.g / t.a, 1.0f);
            t.b = std::min(t.b / t.a, 1.0f);
        }
    }
}

}  // namespace

// Comparing the bytes picks the mode. a0 > a1 gives six entries in sevenths between them; any
// other pair, equal bytes included, gives four entries in fifths plus an exact 0 and 1. For
// example, a0 = 255 and a1 = 0 give entry 2 = 6/7.
std::array<float, 8> AlphaBlockPalette(std::uint8_t a0_byte, std::uint8_t a1_byte) {
    const float a0 = a0_byte / 255.0f, a1 = a1_byte / 255.0f;
    if (a0_byte > a1_byte) {
        return {a0,
                a1,
                (6 * a0 + a1) / 7,
                (5 * a0 + 2 * a1) / 7,
                (4 * a0 + 3 * a1) / 7,
                (3 * a0 + 4 * a1) / 7,
                (2 * a0 + 5 * a1) / 7,
                (a0 + 6 * a1) / 7};
    }
    return {a0,   a1,  (4 * a0 + a1) / 5, (3 * a0 + 2 * a1) / 5, (2 * a0 + 3 * a1) / 5, (a0 + 4 * a1) / 5,
            0.0f, 1.0f};
}

void DecodeDxt1Block(const std::uint8_t* block, BlockTexels& texels) {
    DecodeColourBlock(block, texels);
}

// The explicit alpha comes first and the colour block sits in bytes 8 to 15. Writing alpha after
// the colour decode replaces the colour block's own alpha, including the zero of its index 3.
void DecodeDxt3Block(const std::uint8_t* block, BlockTexels& texels) {
    DecodeColourBlock(block + 8, texels);
    for (unsigned i = 0; i < 16; ++i) texels[i].a = static_cast<float>(ExplicitAlpha(block, i)) / 15.0f;
}

void DecodeDxt5Block(const std::uint8_t* block, BlockTexels& texels) {
    DecodeColourBlock(block + 8, texels);
    const std::array<float, 16> alpha = AlphaValues(block);
    for (unsigned i = 0; i < 16; ++i) texels[i].a = alpha[i];
}

// The first alpha block gives red and the second green; blue repeats red and alpha repeats green.
void DecodeDxnBlock(const std::uint8_t* block, BlockTexels& texels) {
    const std::array<float, 16> red = AlphaValues(block), green = AlphaValues(block + 8);
    for (unsigned i = 0; i < 16; ++i) texels[i] = RgbaF{red[i], green[i], red[i], green[i]};
}

void DecodeDxt3aBlock(const std::uint8_t* block, BlockTexels& texels) {
    for (unsigned i = 0; i < 16; ++i) {
        const float v = static_cast<float>(ExplicitAlpha(block, i)) / 15.0f;
        texels[i] = RgbaF{v, v, v, v};
    }
}

void DecodeDxt5aBlock(const std::uint8_t* block, BlockTexels& texels) {
    const std::array<float, 16> values = AlphaValues(block);
    for (unsigned i = 0; i < 16; ++i) texels[i] = RgbaF{values[i], values[i], values[i], values[i]};
}

// Each 4-bit value splits into four 0-or-1 channels, bit 3 to red and bit 0 to alpha: 9 (binary
// 1001) gives r = 1, g = 0, b = 0, a = 1.
void DecodeDxt3a1111Block(const std::uint8_t* block, BlockTexels& texels) {
    for (unsigned i = 0; i < 16; ++i) {
        const std::uint32_t v = ExplicitAlpha(block, i);
        texels[i] = RgbaF{static_cast<float>((v >> 3) & 1), static_cast<float>((v >> 2) & 1),
                          static_cast<float>((v >> 1) & 1), static_cast<float>(v & 1)};
    }
}

// Each endpoint word holds x in its high byte and y in its low byte. Unlike the colour block,
// there is no mode switch: the palette always adds the two thirds. x is repeated into blue and y
// into alpha.
void DecodeCtx1Block(const std::uint8_t* block, BlockTexels& texels) {
    const std::uint16_t e0 = LoadLe16(block), e1 = LoadLe16(block + 2);
    const float x0 = (e0 >> 8) / 255.0f, y0 = (e0 & 0xFF) / 255.0f;
    const float x1 = (e1 >> 8) / 255.0f, y1 = (e1 & 0xFF) / 255.0f;
    const float px[4] = {x0, x1, x0 + (x1 - x0) * (1.0f / 3.0f), x0 + (x1 - x0) * (2.0f / 3.0f)};
    const float py[4] = {y0, y1, y0 + (y1 - y0) * (1.0f / 3.0f), y0 + (y1 - y0) * (2.0f / 3.0f)};
    const std::uint32_t indices = LoadLe32(block + 4);
    for (unsigned i = 0; i < 16; ++i) {
        const std::uint32_t k = (indices >> (2 * i)) & 3;
        texels[i] = RgbaF{px[k], py[k], px[k], py[k]};
    }
}

// A 4-byte pair holds two lumas sharing one U and one V, and only texels 0 and 1 are written.
// Without to_rgb the bytes land as red = V, green = Y, blue = U. With it, Y is offset by 16 and
// chroma centred on 128, so Y = 16 with U = V = 128 gives black.
void DecodeYuvBlock(std::uint32_t format_number, const std::uint8_t* block, bool to_rgb,
                    BlockTexels& texels) {
    std::uint8_t y0, u, y1, v;
    // Only the low six bits name the format; the bits above them are ignored here.
    if ((format_number & 0x3F) == kFormatUyvy) {
        y0 = block[2], u = block[3], y1 = block[0], v = block[1];
    } else {
        y0 = block[3], u = block[2], y1 = block[1], v = block[0];
    }
    const std::uint8_t ys[2] = {y0, y1};
    for (unsigned i = 0; i < 2; ++i) {
        if (!to_rgb) {
            texels[i] = RgbaF{v / 255.0f, ys[i] / 255.0f, u / 255.0f, 1.0f};
            continue;
        }
        const float yp = ys[i] / 255.0f - 16.0f / 255.0f;
        const float up = u / 255.0f - 128.0f / 255.0f, vp = v / 255.0f - 128.0f / 255.0f;
        texels[i] = RgbaF{std::clamp(1.1643835f * yp + 1.5960271f * vp, 0.0f, 1.0f),
                          std::clamp(1.1643835f * yp - 0.3917616f * up - 0.8129681f * vp, 0.0f, 1.0f),
                          std::clamp(1.1643835f * yp + 2.017231f * up, 0.0f, 1.0f), 1.0f};
    }
}

// Dispatches on the low six bits, where each As16 number shares the decoder of its base format.
// Only the DXT2/3 and DXT4/5 families honour the premultiplied flag, and only the YUV pair honours
// the RGB conversion flag.
bool DecodeXboxBlock(std::uint32_t format_number, std::uint32_t flags, const std::uint8_t* block,
                     BlockTexels& texels) {
    const bool premultiplied = (flags & kCopySourcePremultiplied) != 0;
    switch (format_number & 0x3F) {
        case kFormatDxt1:
        case kFormatDxt1As16:
            DecodeDxt1Block(block, texels);
            return true;
        case kFormatDxt2_3:
        case kFormatDxt2_3As16:
            DecodeDxt3Block(block, texels);
            // Runs after the block decode because it needs the alpha that decode has just set.
            if (premultiplied) Unpremultiply(texels);
            return true;
        case kFormatDxt4_5:
        case kFormatDxt4_5As16:
            DecodeDxt5Block(block, texels);
            if (premultiplied) Unpremultiply(texels);
            return true;
        case kFormatDxn:
            DecodeDxnBlock(block, texels);
            return true;
        case kFormatDxt3a:
            DecodeDxt3aBlock(block, texels);
            return true;
        case kFormatDxt5a:
            DecodeDxt5aBlock(block, texels);
            return true;
        case kFormatCtx1:
            DecodeCtx1Block(block, texels);
            return true;
        case kFormatDxt3a1111:
            DecodeDxt3a1111Block(block, texels);
            return true;
        case kFormatYuy2:
        case kFormatUyvy:
            DecodeYuvBlock(format_number, block, (flags & kCopyYuvToRgb) != 0, texels);
            return true;
        default:
            return false;
    }
}

}  // namespace xbox_texture
