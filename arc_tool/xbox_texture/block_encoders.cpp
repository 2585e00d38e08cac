// The DXN and CTX1 encoders and CompressXboxBlocks.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

#include "arc_tool/byte_order.h"
#include "arc_tool/xbox_texture/block_codecs.h"
#include "arc_tool/xbox_texture/dxt_encoder.h"
#include "arc_tool/xbox_texture/endian_swap.h"
#include "arc_tool/xbox_texture/parallel_bands.h"
#include "arc_tool/xbox_texture/work_surface.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

using detail::WorkSurface;

// The NaN test comes first because std::clamp passes NaN through unchanged.
float Saturate(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// Index of the palette entry (on a 0-65535 scale) nearest to v; the lower index wins a tie.
template <std::size_t N>
std::uint32_t Nearest(float v, const std::array<std::int32_t, N>& palette) {
    std::uint32_t best = 0;
    double best_error = 0;
    for (std::uint32_t i = 0; i < N; ++i) {
        // Palette entries are 16-bit values (a byte times 257), so dividing by 65535 puts them on
        // the 0 to 1 scale of v: byte 255 becomes 1.0.
        const double d = v - palette[i] / 65535.0;
        if (i == 0 || d * d < best_error) {
            best = i;
            best_error = d * d;
        }
    }
    return best;
}

// Encodes block row `by` of the work surface into consecutive blocks at out, 16 bytes each for DXN
// (two channels) and 8 for CTX1. Only red and green are read. Texels past the valid size are still
// indexed but left out of the endpoint search.
void EncodeBlockRow(const WorkSurface& work, std::uint32_t by, std::uint32_t valid_width,
                    std::uint32_t valid_height, std::uint32_t number, std::uint8_t* out) {
    const std::uint32_t blocks = work.width / 4;
    const std::uint32_t bytes = number == kFormatDxn ? 16 : 8;
    for (std::uint32_t bx = 0; bx < blocks; ++bx) {
        std::array<float, 16> red{}, green{};
        std::uint16_t valid = 0;
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
            const RgbaF& t = work.At(x, y);
            red[i] = t.r;
            green[i] = t.g;
            // With valid_width 6 and bx = 1, columns 4 and 5 are valid and 6 and 7 are not, so
            // only bits with i % 4 of 0 or 1 are set.
            if (x < valid_width && y < valid_height) valid = static_cast<std::uint16_t>(valid | (1u << i));
        }
        std::uint8_t* block = out + std::size_t{bx} * bytes;
        if (number == kFormatDxn) {
            EncodeDxnChannel(red, valid, block);
            EncodeDxnChannel(green, valid, block + 8);
        } else {
            EncodeCtx1Block(red, green, valid, block);
        }
    }
}

}  // namespace

// The endpoints are the lowest and highest valid values. a0 takes the high end and a1 the low end,
// so the decoder sees a0 > a1 and builds its eight-entry palette.
void EncodeDxnChannel(const std::array<float, 16>& values, std::uint16_t valid_mask, std::uint8_t* block) {
    float lo = 1.0f, hi = 0.0f;
    bool any = false;
    for (std::uint32_t i = 0; i < 16; ++i) {
        if (!(valid_mask >> i & 1)) continue;
        const float v = Saturate(values[i]);
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    }
    // With no valid texel both ends are 0; the widening below then turns them into a0 = 1, a1 = 0.
    if (!any) lo = hi = 0.0f;
    int a1 = static_cast<int>(lo * 255.0f + 0.5f), a0 = static_cast<int>(hi * 255.0f + 0.5f);
    // Equal bytes would make the decoder switch to its six-value mode. The ends are widened first
    // by flooring low and ceiling high, then by one step. For example, lo = hi = 0.5 round to 128
    // and 128, then become a1 = 127 and a0 = 128; lo = hi = 1.0 end as a0 = 255, a1 = 254.
    if (a0 == a1) {
        a1 = static_cast<int>(lo * 255.0f);
        a0 = std::min(static_cast<int>(std::ceil(hi * 255.0f)), 255);
        if (a0 == a1) {
            if (a0 < 255) {
                ++a0;
            } else {
                --a1;
            }
        }
    }
    // The entries are on the same 16-bit scale as Nearest expects. The interpolated entries use
    // weight pairs that sum to 256, falling on a0 in the order of AlphaBlockPalette's eight-value
    // mode.
    const std::array<std::int32_t, 8> palette = {a0 * 257,
                                                 a1 * 257,
                                                 216 * a0 + 40 * a1,
                                                 184 * a0 + 72 * a1,
                                                 144 * a0 + 112 * a1,
                                                 112 * a0 + 144 * a1,
                                                 72 * a0 + 184 * a1,
                                                 40 * a0 + 216 * a1};
    std::uint64_t indices = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Every texel, valid or not, gets the nearest entry; texel i occupies bits 3i to 3i+2 of
        // the 48.
        indices |= std::uint64_t{Nearest(Saturate(values[i]), palette)} << (3 * i);
    }
    block[0] = static_cast<std::uint8_t>(a0);
    block[1] = static_cast<std::uint8_t>(a1);
    // The six index bytes are stored low byte first in bytes 2 to 7, the layout AlphaValues reads
    // back.
    for (std::uint32_t i = 0; i < 6; ++i) block[2 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
}

// Fits a line through the valid (x, y) points using their centroid and scatter. It keeps the
// principal axis that leaves less perpendicular error, then takes the extreme projections along it
// as the two endpoints. Each texel then gets the nearest of the four palette points by squared 2-D
// distance.
void EncodeCtx1Block(const std::array<float, 16>& x_in, const std::array<float, 16>& y_in,
                     std::uint16_t valid_mask, std::uint8_t* block) {
    std::array<float, 16> xs, ys;
    for (std::uint32_t i = 0; i < 16; ++i) {
        xs[i] = Saturate(x_in[i]);
        ys[i] = Saturate(y_in[i]);
    }
    auto valid = [&](std::uint32_t i) { return (valid_mask >> i & 1) != 0; };
    double sx = 0, sy = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
        if (valid(i)) sx += xs[i], sy += ys[i];
    }
    const double mx = sx / 16, my = sy / 16;  // over sixteen texels, whatever the valid ones
    double sxx = 0, syy = 0, sxy = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
        if (!valid(i)) continue;
        sxx += (xs[i] - mx) * (xs[i] - mx);
        syy += (ys[i] - my) * (ys[i] - my);
        sxy += (xs[i] - mx) * (ys[i] - my);
    }
    struct Axis {
        double wy, wx;
    };
    Axis axes[2];
    // With no covariance the scatter matrix is diagonal, so the candidate axes are the x direction
    // {0, 1} and the y direction {1, 0} themselves.
    if (std::fabs(sxy) < 1e-20) {
        axes[0] = {0, 1};
        axes[1] = {1, 0};
    } else {
        // Writing an eigenvector as (wy, wx) = (1, s) gives s² + h·s − 1 = 0. Its two roots
        // multiply to −1, so the two axes are perpendicular; each is then normalised to unit
        // length.
        const double h = (syy - sxx) / sxy, q = std::sqrt(h * h + 4);
        const double s1 = (q - h) / 2, s2 = (-q - h) / 2;
        axes[0] = {1 / std::sqrt(1 + s1 * s1), s1 / std::sqrt(1 + s1 * s1)};
        axes[1] = {1 / std::sqrt(1 + s2 * s2), s2 / std::sqrt(1 + s2 * s2)};
    }
    double errors[2] = {0, 0};
    for (int a = 0; a < 2; ++a) {
        const double tm = axes[a].wy * my + axes[a].wx * mx;
        for (std::uint32_t i = 0; i < 16; ++i) {
            if (!valid(i)) continue;
            const double t = axes[a].wy * ys[i] + axes[a].wx * xs[i] - tm;
            const double dy = ys[i] - (my + t * axes[a].wy), dx = xs[i] - (mx + t * axes[a].wx);
            errors[a] += dy * dy + dx * dx;
        }
    }
    // On a tie in perpendicular error the first axis is kept.
    const Axis axis = errors[1] < errors[0] ? axes[1] : axes[0];
    const double tm = axis.wy * my + axis.wx * mx;
    // These are projections relative to the centroid. With no valid texel both stay 0, so both
    // endpoints land on the centroid.
    double tmin = 0, tmax = 0;
    bool first = true;
    for (std::uint32_t i = 0; i < 16; ++i) {
        if (!valid(i)) continue;
        const double t = axis.wy * ys[i] + axis.wx * xs[i] - tm;
        tmin = first ? t : std::min(tmin, t);
        tmax = first ? t : std::max(tmax, t);
        first = false;
    }
    auto quantise = [](double v) {
        // Rounds half up and clamps to a byte, so 0.5 / 255 becomes 1.
        return static_cast<int>(std::clamp(std::trunc(v * 255 + 0.5), 0.0, 255.0));
    };
    int ay = quantise(my + tmin * axis.wy), ax = quantise(mx + tmin * axis.wx);
    int by = quantise(my + tmax * axis.wy), bx = quantise(mx + tmax * axis.wx);
    // Swaps so that endpoint 0 has the larger y, with x breaking ties.
    int y0 = by, x0 = bx, y1 = ay, x1 = ax;
    if (by < ay || (by == ay && bx < ax)) {
        std::swap(y0, y1);
        std::swap(x0, x1);
    }
    // Identical endpoints are pulled apart by one step on each axis. For example, y = 255 and x =
    // 40 twice become y0 = 255, y1 = 254 and x0 = 41, x1 = 40.
    if (y0 == y1 && x0 == x1) {
        if (y0 < 255) {
            ++y0;
        } else {
            --y1;
        }
        if (x0 < 255) {
            ++x0;
        } else {
            --x1;
        }
    }
    // The two inner entries use weights 168 and 88 out of 256, near two thirds and one third, in
    // the order DecodeCtx1Block builds its palette.
    const std::array<std::int32_t, 4> py = {y0 * 257, y1 * 257, 168 * y0 + 88 * y1, 88 * y0 + 168 * y1};
    const std::array<std::int32_t, 4> px = {x0 * 257, x1 * 257, 168 * x0 + 88 * x1, 88 * x0 + 168 * x1};
    std::uint32_t indices = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
        std::uint32_t best = 0;
        double best_error = 0;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const double dy = ys[i] - py[k] / 65535.0, dx = xs[i] - px[k] / 65535.0;
            const double e = dy * dy + dx * dx;
            // The strict comparison keeps the lower index on a tie; texels outside the mask are
            // indexed too.
            if (k == 0 || e < best_error) {
                best = k;
                best_error = e;
            }
        }
        indices |= best << (2 * i);
    }
    // x goes in the high byte and y in the low, the layout DecodeCtx1Block reads.
    byte_order::StoreLe16(block, static_cast<std::uint16_t>((x0 << 8) | y0));
    byte_order::StoreLe16(block + 2, static_cast<std::uint16_t>((x1 << 8) | y1));
    byte_order::StoreLe32(block + 4, indices);
}

Status CompressXboxBlocks(std::span<std::uint8_t> destination, std::uint32_t destination_pitch,
                          std::uint32_t width, std::uint32_t height, std::uint32_t destination_format,
                          Point destination_point, std::span<const std::uint8_t> source,
                          std::uint32_t source_pitch, std::uint32_t source_format,
                          std::optional<Rect> source_rect, std::uint32_t flags, float alpha_threshold) {
    const std::uint32_t dn = FormatNumber(destination_format), sn = FormatNumber(source_format);
    // A DXT3a1111 destination, source numbers 0 and 1, and sources with no texels are reported as
    // not implemented before any other check.
    if (dn == kFormatDxt3a1111 || sn <= 1 || HasNoTexels(sn)) return kStatusNotImplemented;
    if (!IsBlockCompressed(dn)) return kStatusInvalidArg;
    const Rect rect = source_rect.value_or(Rect{0, 0, width, height});
    if (!detail::SourceRectFits(source, source_pitch, source_format, rect)) return kStatusInvalidArg;
    const std::uint32_t rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    const FormatInfo& info = GetFormatInfo(dn);
    const std::uint32_t bw = info.block_width, bh = info.block_height, block_bytes = info.BytesPerBlock();
    // Sums are taken in 64 bits so that a large point cannot wrap past the size check.
    if (std::uint64_t{destination_point.x} + rw > width || std::uint64_t{destination_point.y} + rh > height) {
        return kStatusInvalidArg;
    }
    // An empty rectangle writes nothing but still passes every check above first.
    if (rw == 0 || rh == 0) return kStatusOk;
    // These give the block range covering the rectangle, end exclusive. For example, bw = 4, x = 6
    // and rw = 5 give bx0 = 1 and bx1 = 3, covering texels 4 to 11.
    const std::uint32_t bx0 = destination_point.x / bw, by0 = destination_point.y / bh;
    const std::uint32_t bx1 = (destination_point.x + rw + bw - 1) / bw,
                        by1 = (destination_point.y + rh + bh - 1) / bh;
    const std::size_t row_bytes = std::size_t{bx1 - bx0} * block_bytes;
    if (!detail::BlockRowsFit(destination.size(), destination_pitch, by0, by1 - by0,
                              std::uint64_t{bx0} * block_bytes, row_bytes)) {
        return kStatusInvalidArg;
    }

    // The blocks are encoded in bands of block rows, each band from a work surface of its own
    // (the destination's blocks over the rectangle's part in the band), on as many threads as
    // serve. No block reads another block's texels, so the bands are independent.
    const bool aligned =
        destination_point.x % bw == 0 && destination_point.y % bh == 0 && rw % bw == 0 && rh % bh == 0;
    const std::uint32_t work_width = (bx1 - bx0) * bw;
    // Each band holds about 16 texel rows, and at least one block row: 4 block rows when blocks
    // are 4 high, or 16 when they are 1 high.
    const std::uint32_t band_rows = std::max<std::uint32_t>(1, 16 / bh);
    const std::uint32_t bands = (by1 - by0 + band_rows - 1) / band_rows;
    const std::uint32_t endian = FormatEndian(destination_format);
    // Any component not mapped to its own position sends the texels through the remapping below.
    const bool swizzled = FormatSwizzle(destination_format, 0) != 0 || FormatSwizzle(destination_format, 1) != 1 ||
                          FormatSwizzle(destination_format, 2) != 2 || FormatSwizzle(destination_format, 3) != 3;
    const std::uint32_t filter =
        (flags & kCopyNoDither) ? kDxtFilterTriangle : kDxtFilterTriangle | kDxtFilterDither;
    // Bands store their failure status here; any non-OK value is returned after all bands end.
    std::atomic<Status> failed{kStatusOk};
    auto encode_band = [&](std::uint32_t band) {
        // Block rows first up to last, exclusive, with the final band cut at by1.
        const std::uint32_t first = by0 + band * band_rows, last = std::min(by1, first + band_rows);
        // Each thread keeps its buffers from band to band; every texel and byte of them is written
        // before it is read (the rectangle, or the destination's blocks around it, cover the work
        // surface), so they are not cleared.
        thread_local WorkSurface work;
        thread_local std::vector<std::uint8_t> encoded;
        try {
            // A resize that cannot allocate throws, and the band then reports out of memory. The
            // thread_local buffers keep their capacity for the next band on the same thread.
            encoded.resize(row_bytes * (last - first));
            work.width = work_width;
            work.height = (last - first) * bh;
            work.texels.resize(std::size_t{work.width} * work.height);
        } catch (const std::exception&) {
            failed = kStatusOutOfMemory;
            return;
        }
        if (!aligned) {
            // Texels outside the rectangle keep the values the destination holds.
            std::uint32_t old_flags = 0;
            // The destination is decoded as it will be re-encoded: premultiplied data is
            // unpremultiplied, and YUV data is read as RGB.
            if (flags & kCopyPremultiplyDestination) old_flags |= kCopySourcePremultiplied;
            if (flags & kCopyYuvAlternative) old_flags |= kCopyYuvToRgb;
            detail::ReadBlocks(destination, destination_pitch, destination_format, bx0, bx1, first, last,
                               old_flags, work);
        }
        // The rectangle's rows within the band, in destination texels.
        const std::uint32_t y0 = std::max(first * bh, destination_point.y);
        const std::uint32_t y1 = std::min(last * bh, destination_point.y + rh);
        if (y0 < y1) {
            const Rect rows{rect.left, rect.top + (y0 - destination_point.y), rect.right,
                            rect.top + (y1 - destination_point.y)};
            // Texels land in the work surface offset by the rectangle's place within the band's
            // first block column and first texel row.
            const Status read = detail::ReadTexels(source, source_pitch, source_format, rows, flags,
                                                   detail::HasGamma(source_format), work,
                                                   destination_point.x - bx0 * bw, y0 - first * bh);
            if (read != kStatusOk) {
                failed = read;
                return;
            }
        }
        // Channels go to the destination's components by its swizzle (the block codecs take X, Y,
        // Z, W in the places of red, green, blue, alpha).
        if (swizzled) {
            for (RgbaF& t : work.texels) {
                const float channels[4] = {t.r, t.g, t.b, t.a};
                float components[4] = {0, 0, 0, 0};
                for (unsigned i = 0; i < 4; ++i) {
                    // Channel i goes to component FormatSwizzle(i). Values of 4 or more drop the
                    // channel, and an unfilled component stays 0.
                    const std::uint32_t d = FormatSwizzle(destination_format, i);
                    if (d < 4) components[d] = channels[i];
                }
                t = RgbaF{components[0], components[1], components[2], components[3]};
            }
        }
        // This excludes texels past the destination's edge from the endpoint fit: width 10 with
        // bx0 = 2 leaves 2 valid columns.
        const std::uint32_t valid_width = std::min(work.width, width - bx0 * bw);
        const std::uint32_t valid_height = std::min(work.height, height - first * bh);
        if (dn == kFormatDxn || dn == kFormatCtx1) {
            for (std::uint32_t by = 0; by < last - first; ++by) {
                EncodeBlockRow(work, by, valid_width, valid_height, dn, encoded.data() + by * row_bytes);
            }
        } else {
            detail::EncodeDxtWork(work, valid_width, valid_height, dn, filter, alpha_threshold,
                                  (flags & kCopyPremultiplyDestination) != 0, (flags & kCopyYuvAlternative) != 0,
                                  encoded.data(), row_bytes);
        }
        // The blocks are little-endian; the destination's endian field says how it keeps them.
        for (std::uint32_t by = first; by < last; ++by) {
            // Each encoded block row goes to its place in the destination, with the bytes swapped
            // by the destination's endian field.
            SwapBytes(destination.data() + std::size_t{by} * destination_pitch + std::size_t{bx0} * block_bytes,
                      encoded.data() + std::size_t{by - first} * row_bytes, row_bytes, endian);
        }
    };
    // Each band writes only its own block rows of the destination and its own thread's buffers, so
    // `failed` is the only state the bands share.
    ForEachBand(bands, std::uint64_t{bx1 - bx0} * (by1 - by0), encode_band);
    if (failed != kStatusOk) return failed;
    return kStatusOk;
}

}  // namespace xbox_texture
