// The tiled layout of Xbox 360 texture levels.
//
// Elements sit in 32 x 32-element tiles; inside a tile, runs of 8 (1- and 2-byte elements),
// 4, 2 or 1 (16-byte elements) neighbours along x lie at consecutive addresses, so the copies
// move such runs instead of single elements.
#include "arc_tool/xbox_texture/tiling.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "arc_tool/xbox_texture/texture_layout.h"
#include "arc_tool/xbox_texture/work_surface.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

// Only these power-of-two sizes have a log2 that TiledAddress can take.
bool ValidElementSize(std::uint32_t bytes) {
    return bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8 || bytes == 16;
}

// The run is how many neighbouring elements along x lie at consecutive addresses. It is 8 for 1-
// and 2-byte elements, then 4, 2 and 1 for 4, 8 and 16 bytes. Runs start at multiples of their
// length.
std::uint32_t RunLength(std::uint32_t lb) {
    return lb <= 1 ? 8 : 16u >> lb;
}

// One past the highest byte addressed by the elements [x0, x1) x [y0, y1) (not empty).
// A step of 32 along x or y moves an element to a later tile and so to a higher address;
// the highest one therefore lies in the last two tile columns and rows of the rectangle.
// Computed in 64 bits, so no address wraps around; a surface of more tiles than 64-bit addresses
// can count reaches everything (the caller refuses it).
std::uint64_t TiledRectExtent(std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1,
                              std::uint32_t aligned_width, std::uint32_t lb) {
    // Each tile holds 2^(10+lb) bytes, so this limit keeps every address below 2^60. Past it,
    // UINT64_MAX exceeds any buffer size and the copy is refused.
    const std::uint64_t tiles = ((std::uint64_t{y1 - 1} >> 5) + 1) * ((std::uint64_t{aligned_width} >> 5) + 1);
    if (tiles > (std::uint64_t{1} << (50 - lb))) return UINT64_MAX;
    // Scanning only the last two tile columns and rows bounds the loop to at most 64x64 elements,
    // whatever the rectangle's size. The scan is clamped to x0 and y0.
    const std::uint32_t last_tx = (x1 - 1) >> 5, last_ty = (y1 - 1) >> 5;
    const std::uint32_t xs = std::max(x0, last_tx > 0 ? (last_tx - 1) << 5 : 0);
    const std::uint32_t ys = std::max(y0, last_ty > 0 ? (last_ty - 1) << 5 : 0);
    std::uint64_t top = 0;
    for (std::uint32_t y = ys; y < y1; ++y) {
        for (std::uint32_t x = xs; x < x1; ++x) {
            top = std::max<std::uint64_t>(top, TiledAddress(x, y, aligned_width, lb));
        }
    }
    // Adding one element's size turns the highest start address into an end.
    return top + (std::uint64_t{1} << lb);
}

// An empty rectangle passes; callers return early on zero area.
bool RectInside(const Rect& r, std::uint64_t width, std::uint64_t height) {
    return r.left <= r.right && r.top <= r.bottom && r.right <= width && r.bottom <= height;
}

}  // namespace

// x = 32, y = 0 with 4-byte elements: macro = 1 << 9 = 512, which becomes 4096 = 32 * 32 * 4. The
// next tile thus starts after one full tile. With x = 4, micro = 16 moves to 32. So x = 0..3 fill
// bytes 0..15 and the run of 4 breaks at x = 4.
std::uint64_t TiledAddress(std::uint32_t x, std::uint32_t y, std::uint32_t aligned_width,
                           std::uint32_t log2_element_size) {
    const std::uint64_t lb = log2_element_size;
    const std::uint64_t macro = ((std::uint64_t{x} >> 5) + (std::uint64_t{y} >> 5) * (aligned_width >> 5))
                                << (lb + 7);
    const std::uint64_t micro = ((x & 7u) + ((y & 6u) << 2)) << lb;
    const std::uint64_t offset = macro + ((micro & ~std::uint64_t{15}) << 1) + (micro & 15) +
                                 (std::uint64_t{y & 8u} << (3 + lb)) + ((y & 1u) << 4);
    return ((offset & ~std::uint64_t{511}) << 3) + ((offset & 448) << 2) + (offset & 63) + ((y & 16u) << 7) +
           (((((y & 8u) >> 2) + (x >> 3)) & 3u) << 6);
}

std::uint64_t TiledSurfaceExtent(std::uint32_t width, std::uint32_t height, std::uint32_t log2_element_size) {
    if (width == 0 || height == 0) return 0;
    // Only the width is padded to a tile. The height stays as given, so the extent ends at the
    // last real row.
    const std::uint32_t aligned = static_cast<std::uint32_t>(AlignUp(width, 32));
    return TiledRectExtent(0, aligned, 0, height, aligned, log2_element_size);
}

Status UntileXboxSurface(std::span<std::uint8_t> destination, std::uint32_t destination_pitch,
                         Point destination_point, std::span<const std::uint8_t> source, std::uint32_t width,
                         std::uint32_t height, std::optional<Rect> source_rect,
                         std::uint32_t bytes_per_element) {
    if (!ValidElementSize(bytes_per_element)) return kStatusInvalidArg;
    // Without a rectangle the whole width x height surface is read. Destination pitch and point
    // are in elements and bytes, not blocks.
    const Rect r = source_rect.value_or(Rect{0, 0, width, height});
    if (!RectInside(r, width, height)) return kStatusInvalidArg;
    const std::uint32_t rw = r.right - r.left, rh = r.bottom - r.top;
    if (rw == 0 || rh == 0) return kStatusOk;
    const std::uint32_t lb = Log2ElementSize(bytes_per_element);
    const std::uint64_t aligned64 = AlignUp(width, 32);
    // TiledAddress takes a 32-bit width, so a padded width beyond that is refused.
    if (aligned64 > 0xFFFFFFFFu) return kStatusInvalidArg;
    const auto aligned = static_cast<std::uint32_t>(aligned64);
    const std::uint64_t row_bytes = std::uint64_t{rw} * bytes_per_element;
    const std::uint64_t first_byte = std::uint64_t{destination_point.x} * bytes_per_element;
    // All checks run before anything is written. A failing destination or tiled source range gives
    // kStatusInvalidArg with the destination untouched.
    if (!detail::BlockRowsFit(destination.size(), destination_pitch, destination_point.y, rh, first_byte,
                              row_bytes) ||
        TiledRectExtent(r.left, r.right, r.top, r.bottom, aligned, lb) > source.size()) {
        return kStatusInvalidArg;
    }

    std::vector<std::uint8_t> copy;
    const Status separated = detail::SeparateSource(destination, source, copy);
    // Any status other than kStatusOk from the separation step is passed on before copying.
    if (separated != kStatusOk) return separated;

    const std::uint32_t run = RunLength(lb);
    for (std::uint32_t i = 0; i < rh; ++i) {
        const std::uint32_t y = r.top + i;
        std::uint8_t* row = destination.data() +
                            std::uint64_t{destination_pitch} * (std::uint64_t{destination_point.y} + i) +
                            first_byte;
        for (std::uint32_t x = r.left; x < r.right;) {
            // Runs are cut at multiples of the run length. With run 4 and columns 6..13, the
            // copies are [6, 8), [8, 12) and [12, 13).
            const std::uint32_t end = std::min(r.right, (x / run + 1) * run);
            std::memcpy(row + std::uint64_t{x - r.left} * bytes_per_element,
                        source.data() + TiledAddress(x, y, aligned, lb),
                        std::size_t{end - x} * bytes_per_element);
            x = end;
        }
    }
    return kStatusOk;
}

Status TileXboxTextureLevel(std::uint32_t width, std::uint32_t height, std::uint32_t level,
                            std::uint32_t format_number, std::uint32_t flags,
                            std::span<std::uint8_t> destination, std::uint64_t level_offset,
                            Point destination_point, std::span<const std::uint8_t> source,
                            std::uint32_t source_pitch, std::optional<Rect> source_rect) {
    const FormatInfo& info = GetFormatInfo(format_number);
    const std::uint32_t bw = info.block_width, bh = info.block_height;
    const std::uint32_t element = info.BytesPerBlock();
    if (!ValidElementSize(element) || width == 0 || height == 0 || level >= 32) return kStatusInvalidArg;
    const std::uint32_t lb = Log2ElementSize(element);

    // The level's tiled surface, in elements.
    // (Its height needs no check of its own: the rows written are checked against the buffer.)
    std::uint64_t w_texels = width;
    // Levels past 0 are laid out on the power-of-two size. A width of 100 at level 2 gives 128 >>
    // 2 = 32 texels, which are then counted in blocks and padded to 32 blocks.
    if (level > 0) w_texels = std::max<std::uint64_t>(1, NextPowerOfTwo(width) >> level);
    const std::uint64_t w = (w_texels + bw - 1) / bw;
    const std::uint64_t aligned = AlignUp(w, 32);
    if (aligned > 0xFFFFFFFFu) return kStatusInvalidArg;

    // The default rectangle is the real level size, shifted from level 0. Texel edges are widened
    // to whole blocks, and the destination point is also divided into blocks.
    const Rect texels = source_rect.value_or(
        Rect{0, 0, std::max<std::uint32_t>(1, width >> level), std::max<std::uint32_t>(1, height >> level)});
    if (texels.left > texels.right || texels.top > texels.bottom) return kStatusInvalidArg;
    const std::uint32_t left = texels.left / bw, top = texels.top / bh;
    const std::uint32_t right = static_cast<std::uint32_t>((std::uint64_t{texels.right} + bw - 1) / bw);
    const std::uint32_t bottom = static_cast<std::uint32_t>((std::uint64_t{texels.bottom} + bh - 1) / bh);
    const std::uint32_t rw = right - left, rh = bottom - top;
    if (rw == 0 || rh == 0) return kStatusOk;
    std::uint64_t px = destination_point.x / bw, py = destination_point.y / bh;

    // A level of the packed mip tail is addressed within the tail surface.
    std::uint64_t surface_start = level_offset;
    const bool border = (flags & kHeaderBorder) != 0;
    // level_offset is taken to include the level's byte position inside the tail. Subtracting that
    // position gives the start of the tail surface, where the level is then placed at its tail
    // position in blocks. An offset smaller than that position is refused.
    if ((flags & kHeaderNoPackedMips) == 0 && level >= GetPackedMipTailBaseLevel(width, height, border)) {
        const std::uint32_t t = GetPackedMipTailBaseLevel(width, height, border);
        const TailPosition p = GetXboxMipTailPosition(width, height, level);
        const std::uint64_t tail_width = std::max<std::uint64_t>(1, t < 64 ? NextPowerOfTwo(width) >> t : 1);
        const std::uint64_t tail_row_bytes = AlignUp(tail_width, 32 * bw) * info.bits_per_texel / 8;
        const std::uint64_t tail_bytes =
            std::uint64_t{p.y} * tail_row_bytes + std::uint64_t{p.x} * element / bh;
        if (tail_bytes > surface_start) return kStatusInvalidArg;
        surface_start -= tail_bytes;
        px += p.x / bw;
        py += p.y / bh;
    }

    // Coordinates are passed to TiledAddress as 32-bit values, so a range past that limit is
    // refused.
    if (px + rw > 0xFFFFFFFFu || py + rh > 0xFFFFFFFFu) return kStatusInvalidArg;
    const std::uint64_t row_bytes = std::uint64_t{rw} * element;
    const std::uint64_t first_byte = std::uint64_t{left} * element;
    // Source rows must lie in the source buffer, and the tail start must lie in the destination.
    // The tiled extent of the target rectangle must fit what follows that start.
    if (!detail::BlockRowsFit(source.size(), source_pitch, top, rh, first_byte, row_bytes) ||
        surface_start > destination.size() ||
        TiledRectExtent(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(px + rw),
                        static_cast<std::uint32_t>(py), static_cast<std::uint32_t>(py + rh),
                        static_cast<std::uint32_t>(aligned), lb) > destination.size() - surface_start) {
        return kStatusInvalidArg;
    }

    std::uint8_t* surface = destination.data() + surface_start;
    const std::uint32_t run = RunLength(lb);
    const auto x0 = static_cast<std::uint32_t>(px);
    for (std::uint32_t i = 0; i < rh; ++i) {
        const auto y = static_cast<std::uint32_t>(py + i);
        const std::uint8_t* row = source.data() + std::uint64_t{source_pitch} * (top + i) + first_byte;
        for (std::uint32_t x = x0; x < x0 + rw;) {
            // The same run splitting as in UntileXboxSurface, but measured from the destination
            // column x0.
            const std::uint32_t end = std::min(x0 + rw, (x / run + 1) * run);
            std::memcpy(surface + TiledAddress(x, y, static_cast<std::uint32_t>(aligned), lb),
                        row + std::uint64_t{x - x0} * element, std::size_t{end - x} * element);
            x = end;
        }
    }
    return kStatusOk;
}

}  // namespace xbox_texture
