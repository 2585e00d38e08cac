// Block codecs of the Xbox 360 formats: decoders of every block format, the DXN and CTX1
// encoders, and CompressXboxBlocks, which writes a rectangle of blocks.
//
// Blocks are handled here in little-endian order (Xbox 360 data carries endian 1, which the
// caller's swap undoes). Texels come and go in row order: texel i at column i % 4, row i / 4.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "arc_tool/xbox_texture/status.h"
#include "arc_tool/xbox_texture/texel_convert.h"

namespace xbox_texture {

using BlockTexels = std::array<RgbaF, 16>;

// ---- Decoders ----------------------------------------------------------------------------

void DecodeDxt1Block(const std::uint8_t* block, BlockTexels& texels);
void DecodeDxt3Block(const std::uint8_t* block, BlockTexels& texels);  // DXT2/DXT3
void DecodeDxt5Block(const std::uint8_t* block, BlockTexels& texels);  // DXT4/DXT5
void DecodeDxnBlock(const std::uint8_t* block, BlockTexels& texels);
void DecodeDxt3aBlock(const std::uint8_t* block, BlockTexels& texels);
void DecodeDxt5aBlock(const std::uint8_t* block, BlockTexels& texels);
void DecodeDxt3a1111Block(const std::uint8_t* block, BlockTexels& texels);
void DecodeCtx1Block(const std::uint8_t* block, BlockTexels& texels);
// A YUV pair (4 bytes) of format number 0x0B or 0x0C into texels[0] and texels[1].
void DecodeYuvBlock(std::uint32_t format_number, const std::uint8_t* block, bool to_rgb, BlockTexels& texels);

// The eight entries of an alpha block's palette (a0, a1 as bytes), each / 255 scaled.
std::array<float, 8> AlphaBlockPalette(std::uint8_t a0, std::uint8_t a1);

// Decodes one block of a block format number (see IsBlockCompressed) with the conversion flags
// (kCopySourcePremultiplied, kCopyYuvToRgb); false for a number without a decoder.
bool DecodeXboxBlock(std::uint32_t format_number, std::uint32_t flags, const std::uint8_t* block,
                     BlockTexels& texels);

// ---- Encoders ----------------------------------------------------------------------------

// One DXN channel (an alpha block) from 16 values; only texels whose bit is set in valid_mask
// take part in the endpoint search. Writes 8 bytes in little-endian order.
void EncodeDxnChannel(const std::array<float, 16>& values, std::uint16_t valid_mask, std::uint8_t* block);

// One CTX1 block from 16 (x, y) pairs (x = red, y = green); little-endian order.
void EncodeCtx1Block(const std::array<float, 16>& x, const std::array<float, 16>& y, std::uint16_t valid_mask,
                     std::uint8_t* block);

// Writes the source rectangle into the blocks of a block-compressed destination; the arguments
// are those of CopyXboxSurface. DXN and CTX1 are encoded here, the other block formats through
// the DXT encoder (dxt_encoder.h). A destination of 0x3D gives kStatusNotImplemented.
Status CompressXboxBlocks(std::span<std::uint8_t> destination, std::uint32_t destination_pitch,
                          std::uint32_t width, std::uint32_t height, std::uint32_t destination_format,
                          Point destination_point, std::span<const std::uint8_t> source,
                          std::uint32_t source_pitch, std::uint32_t source_format,
                          std::optional<Rect> source_rect, std::uint32_t flags, float alpha_threshold);

}  // namespace xbox_texture
