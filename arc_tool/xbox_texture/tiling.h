// The tiled layout of Xbox 360 texture levels, and the copies into and out of it.
//
// Elements (texels, or blocks of block-compressed formats) of 1, 2, 4, 8 or 16 bytes are kept
// in 32 x 32-element tiles with a fixed interleaving inside. Every copy checks its rectangle
// against the surfaces and the buffers it is given and refuses (kStatusInvalidArg) instead of
// reaching past them; nothing is written then.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "arc_tool/xbox_texture/status.h"

namespace xbox_texture {

// Byte offset of element (x, y) in a tiled surface aligned_width elements wide (a multiple of
// 32); log2_element_size is 0 to 4. Computed in 64 bits: a surface may reach past 4 GiB.
std::uint64_t TiledAddress(std::uint32_t x, std::uint32_t y, std::uint32_t aligned_width,
                           std::uint32_t log2_element_size);

// Bytes a tiled surface of width x height elements reaches: one past its highest element.
std::uint64_t TiledSurfaceExtent(std::uint32_t width, std::uint32_t height, std::uint32_t log2_element_size);

// Copies the rectangle (in elements; the whole surface when absent) of the tiled source surface
// of width x height elements to plain rows at the destination point. Source and destination may
// be the same buffer.
Status UntileXboxSurface(std::span<std::uint8_t> destination, std::uint32_t destination_pitch,
                         Point destination_point, std::span<const std::uint8_t> source, std::uint32_t width,
                         std::uint32_t height, std::optional<Rect> source_rect,
                         std::uint32_t bytes_per_element);

// Copies plain rows of one level of a texture (level 0 width x height texels) into the level's
// tiled surface. The destination is the texture's data and level_offset the byte offset of the
// level in it (GetXboxMipLevelOffset, plus the base size for mip data); a level packed into the
// mip tail is moved to its tail position. Flags: kHeaderNoPackedMips, kHeaderBorder. The
// rectangle is in texels and defaults to the level's size.
Status TileXboxTextureLevel(std::uint32_t width, std::uint32_t height, std::uint32_t level,
                            std::uint32_t format_number, std::uint32_t flags,
                            std::span<std::uint8_t> destination, std::uint64_t level_offset,
                            Point destination_point, std::span<const std::uint8_t> source,
                            std::uint32_t source_pitch, std::optional<Rect> source_rect);

}  // namespace xbox_texture
