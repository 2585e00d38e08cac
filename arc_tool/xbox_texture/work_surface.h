// Internal pieces shared by the texel conversion, the block encoders, the tiling and the byte-order
// swaps: a float RGBA work surface, the reading of a source rectangle into it and the checks of
// surfaces and buffers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "arc_tool/xbox_texture/status.h"
#include "arc_tool/xbox_texture/texel_convert.h"

namespace xbox_texture::detail {

struct WorkSurface {
    std::uint32_t width = 0;  // texels
    std::uint32_t height = 0;
    std::vector<RgbaF> texels;  // row after row

    RgbaF& At(std::uint32_t x, std::uint32_t y) { return texels[std::size_t{y} * width + x]; }
    const RgbaF& At(std::uint32_t x, std::uint32_t y) const { return texels[std::size_t{y} * width + x]; }
};

// Makes a zero-filled work surface; false when the memory cannot be had.
bool MakeWorkSurface(WorkSurface& work, std::uint32_t width, std::uint32_t height);

// True when rows of blocks [first_row, first_row + rows), each `row_bytes` long starting at
// byte `first_byte`, lie inside a buffer of `size` bytes with the given pitch.
bool BlockRowsFit(std::uint64_t size, std::uint64_t pitch, std::uint64_t first_row, std::uint64_t rows,
                  std::uint64_t first_byte, std::uint64_t row_bytes);

// When the source bytes overlap the destination's, copies them into `copy` and points `source` at
// the copy, so that writing the destination cannot change what is still to be read.
// kStatusOutOfMemory when the copy cannot be had.
Status SeparateSource(std::span<const std::uint8_t> destination, std::span<const std::uint8_t>& source,
                      std::vector<std::uint8_t>& copy);

// True when the source rectangle (texels) of a surface of `format` lies inside its buffer.
bool SourceRectFits(std::span<const std::uint8_t> source, std::uint32_t pitch, std::uint32_t format,
                    const Rect& rect);

// True when the format word has gamma components (number form 3 without the integer bit).
bool HasGamma(std::uint32_t format);

// Reads the source rectangle into the work surface at (at_x, at_y), as float channels after
// the source swizzle; gamma channels are made linear when `linearise` is set. The rectangle must
// have been checked with SourceRectFits.
Status ReadTexels(std::span<const std::uint8_t> source, std::uint32_t pitch, std::uint32_t format,
                  const Rect& rect, std::uint32_t flags, bool linearise, WorkSurface& work,
                  std::uint32_t at_x, std::uint32_t at_y);

// Decodes the blocks of the block-compressed surface rows [block_y0, block_y1) and columns
// [block_x0, block_x1) into the work surface at its origin (flags as in ReadTexels).
void ReadBlocks(std::span<const std::uint8_t> surface, std::uint32_t pitch, std::uint32_t format,
                std::uint32_t block_x0, std::uint32_t block_x1, std::uint32_t block_y0,
                std::uint32_t block_y1, std::uint32_t flags, WorkSurface& work);

// The DXT encoder's inner entry: encodes the whole work surface (a multiple of the block size)
// into rows of little-endian blocks at `out` (pitch bytes apart). Texels at or past
// (valid_width, valid_height) take no part in the endpoint search.
void EncodeDxtWork(const WorkSurface& work, std::uint32_t valid_width, std::uint32_t valid_height,
                   std::uint32_t format_number, std::uint32_t filter, float alpha_threshold,
                   bool premultiplied, bool yuv_alternative, std::uint8_t* out, std::size_t pitch);

}  // namespace xbox_texture::detail
