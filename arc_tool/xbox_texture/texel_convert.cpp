// Conversion of texels between Xbox 360 formats through float RGBA.
//
// Each row of source elements is copied to a work row, swapped into little-endian order by the
// source's endian field and decoded to float channels; each destination row is encoded into a
// work row and swapped by the destination's endian field into place.
#include "arc_tool/xbox_texture/texel_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "arc_tool/byte_order.h"
#include "arc_tool/xbox_texture/block_codecs.h"
#include "arc_tool/xbox_texture/endian_swap.h"
#include "arc_tool/xbox_texture/work_surface.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

using detail::WorkSurface;

// The little-endian 32-bit words of one element (up to 16 bytes).
struct ElementWords {
    // Zero-filled so that elements shorter than 16 bytes have zero upper words.
    std::uint32_t w[4] = {0, 0, 0, 0};
};

// Copies at most 16 bytes into a zeroed buffer, so reading the four words never goes past the
// element; bytes beyond the element decode as 0.
ElementWords LoadElement(const std::uint8_t* p, std::uint32_t bytes) {
    ElementWords e;
    std::uint8_t padded[16] = {};
    std::memcpy(padded, p, std::min<std::uint32_t>(bytes, 16));
    for (int i = 0; i < 4; ++i) e.w[i] = byte_order::LoadLe32(padded + 4 * i);
    return e;
}

// Writes back only the element's own bytes. Words past the element are built but never stored.
void StoreElement(std::uint8_t* p, std::uint32_t bytes, const ElementWords& e) {
    std::uint8_t padded[16];
    for (int i = 0; i < 4; ++i) byte_order::StoreLe32(padded + 4 * i, e.w[i]);
    std::memcpy(p, padded, std::min<std::uint32_t>(bytes, 16));
}

// A shift by 32 is undefined in C++, so full-width fields take the all-ones mask directly.
std::uint32_t FieldMask(std::uint32_t bits) {
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// Converts one raw field of n bits to a float. Float formats reinterpret 16 bits as a half and
// otherwise take the 32 bits as a float. Integer formats return the plain value; normalised
// formats scale into [0, 1] or [-1, 1].
float DecodeComponent(std::uint32_t x, std::uint32_t n, std::uint32_t form, bool integer, FormatKind kind) {
    if (kind == FormatKind::kFloat) {
        if (n == 16) return HalfToFloat(static_cast<std::uint16_t>(x));
        float f;
        std::memcpy(&f, &x, sizeof f);
        return f;
    }
    const double full = static_cast<double>(FieldMask(n));
    const double half = n >= 1 ? std::ldexp(1.0, static_cast<int>(n) - 1) : 1.0;
    const double half_range = half - 1;
    switch (form) {
        case kNumberSigned: {
            // Sign-extends the n-bit field. For n = 8, x = 0x80 gives -128, and -128 / 127 is
            // clamped to -1 so both negative extremes decode as -1.
            const double s = (n < 32 && (x >> (n - 1)) & 1) ? static_cast<double>(x) - 2 * half
                             : (n == 32 && (x >> 31))       ? static_cast<double>(x) - 4294967296.0
                                                            : static_cast<double>(x);
            if (integer) return static_cast<float>(s);
            return static_cast<float>(half_range > 0 ? std::max(s / half_range, -1.0) : std::max(s, -1.0));
        }
        // Biased fields store value + half: for n = 8, x = 128 is 0 and x = 255 is 127.
        case kNumberSignedBiased: {
            const double s = static_cast<double>(x) - half;
            if (integer) return static_cast<float>(s);
            return static_cast<float>(half_range > 0 ? std::max(s / half_range, -1.0) : std::max(s, -1.0));
        }
        // Unsigned normalised: for n = 8, x = 255 gives 255 / 255 = 1.
        default:
            if (integer) return static_cast<float>(x);
            return static_cast<float>(static_cast<double>(x) / full);
    }
}

// Inverse of DecodeComponent. NaN encodes as 0, and out-of-range values clamp before rounding.
// nearbyint rounds in the current rounding mode.
std::uint32_t EncodeComponent(float v, std::uint32_t n, std::uint32_t form, bool integer, FormatKind kind,
                              float threshold) {
    if (kind == FormatKind::kFloat) {
        if (n == 16) return FloatToHalf(v);
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    const double full = static_cast<double>(FieldMask(n));
    const double half = std::ldexp(1.0, static_cast<int>(n) - 1);
    // Only one-bit fields are biased: with a threshold of 0.25, a value of 0.3 becomes
    // nearbyint(0.55) = 1. A threshold of 0.5 gives plain rounding.
    const double one_bit_bias = n == 1 ? 0.5 - threshold : 0.0;
    double r;
    double value = std::isnan(v) ? 0.0 : static_cast<double>(v);
    if (form == kNumberSigned || form == kNumberSignedBiased) {
        const double limit = half - 1;
        value = integer ? std::clamp(value, -limit, limit) : std::clamp(value, -1.0, 1.0) * limit;
        // Signed values are first built in biased form. For n = 8 and v = -1, the value is -127
        // and r = -127 + 128 = 1.
        r = std::nearbyint(value + one_bit_bias) + half;
    } else {
        value = integer ? std::clamp(value, 0.0, full) : std::clamp(value, 0.0, 1.0) * full;
        r = std::nearbyint(value + one_bit_bias);
    }
    // Within the field: a one-bit value of 1 plus a bias of 0.5 would round to 2, which the
    // field would otherwise keep as 0.
    r = std::clamp(r, 0.0, full);
    std::uint32_t out = static_cast<std::uint32_t>(r);
    // Flipping the top bit turns the biased form into two's complement: 1 ^ 0x80 = 0x81, which is
    // -127 in 8 bits.
    if (form == kNumberSigned) out ^= static_cast<std::uint32_t>(half);
    return out & FieldMask(n);
}

// Swizzle codes 0 to 3 pick a component; kSwizzleOne gives 1 and every other code gives 0.
float Channel(const float comps[4], std::uint32_t code) {
    if (code < 4) return comps[code];
    return code == kSwizzleOne ? 1.0f : 0.0f;
}

// Per-format constants of one side of a conversion.
struct Side {
    std::uint32_t word = 0;
    const FormatInfo* info = nullptr;
    std::uint32_t element = 0;  // bytes of an element (a block for block formats)
    std::uint32_t swizzle[4] = {};
    std::uint32_t form[4] = {};
    bool integer = false;
    bool gamma[4] = {};  // channel i's component is gamma-encoded

    // Caches the format's table entry and the swizzle and number form of each of the four
    // positions.
    explicit Side(std::uint32_t format) : word(format), info(&GetFormatInfo(FormatNumber(format))) {
        element = info->BytesPerBlock();
        integer = FormatIsInteger(format);
        for (unsigned i = 0; i < 4; ++i) {
            swizzle[i] = FormatSwizzle(format, i);
            form[i] = FormatNumberForm(format, i);
        }
        for (unsigned i = 0; i < 3; ++i) {
            // Gamma applies only to red, green and blue, and only when their swizzle picks a
            // component stored in gamma form of a non-integer format; alpha is never
            // gamma-corrected.
            gamma[i] = swizzle[i] < 4 && form[swizzle[i]] == kNumberGamma && !integer;
        }
    }
};

// Channels of texel j of a packed element.
RgbaF DecodeTexel(const Side& s, const ElementWords& e, std::uint32_t j) {
    float comps[4] = {0, 0, 0, 0};
    for (unsigned c = 0; c < 4; ++c) {
        const ComponentBits cb = s.info->components[c];
        if (cb.bits == 0) continue;
        // Elements holding several texels store texel j one bits_per_texel further along. The & 3
        // keeps the word index inside the four words.
        const std::uint32_t shift = cb.shift + j * s.info->bits_per_texel;
        const std::uint32_t x = (e.w[(shift / 32) & 3] >> (shift % 32)) & FieldMask(cb.bits);
        comps[c] = DecodeComponent(x, cb.bits, s.form[c], s.integer, s.info->kind);
    }
    return RgbaF{Channel(comps, s.swizzle[0]), Channel(comps, s.swizzle[1]), Channel(comps, s.swizzle[2]),
                 Channel(comps, s.swizzle[3])};
}

void EncodeTexel(const Side& d, const RgbaF& t, ElementWords& e, std::uint32_t j, float threshold) {
    float comps[4] = {0, 0, 0, 0};
    const float channels[4] = {t.r, t.g, t.b, t.a};
    for (unsigned i = 0; i < 4; ++i) {
        // Inverts the swizzle: each channel is written into the component it reads from.
        // Components that no channel selects encode as 0, and when two channels select one
        // component the later channel wins.
        if (d.swizzle[i] < 4) comps[d.swizzle[i]] = channels[i];
    }
    for (unsigned c = 0; c < 4; ++c) {
        const ComponentBits cb = d.info->components[c];
        if (cb.bits == 0) continue;
        const std::uint32_t shift = cb.shift + j * d.info->bits_per_texel;
        const std::uint32_t value =
            EncodeComponent(comps[c], cb.bits, d.form[c], d.integer, d.info->kind, threshold);
        // Read-modify-write of only this field, so bits of other texels or components already in
        // the word are kept.
        std::uint32_t& word = e.w[(shift / 32) & 3];
        const std::uint32_t mask = FieldMask(cb.bits) << (shift % 32);
        word = (word & ~mask) | ((value << (shift % 32)) & mask);
    }
}

void ApplyGamma(RgbaF& t, const bool which[4], bool to_linear) {
    float* ch[3] = {&t.r, &t.g, &t.b};
    for (unsigned i = 0; i < 3; ++i) {
        if (which[i]) *ch[i] = to_linear ? GammaToLinear(*ch[i]) : LinearToGamma(*ch[i]);
    }
}

// Format numbers 0 and 1 and formats without texels cannot be converted.
bool RefusedFormat(std::uint32_t number) {
    return number <= 1 || HasNoTexels(number);
}

// An absent rectangle means the whole width x height surface.
Rect DefaultRect(std::optional<Rect> rect, std::uint32_t width, std::uint32_t height) {
    return rect.value_or(Rect{0, 0, width, height});
}

// The destination blocks covered by a rectangle of rw x rh texels at the point fit the surface
// and the buffer.
bool DestinationFits(std::span<const std::uint8_t> destination, std::uint32_t pitch, std::uint32_t width,
                     std::uint32_t height, const FormatInfo& info, Point point, std::uint32_t rw,
                     std::uint32_t rh) {
    // Bounds are added in 64 bits so a point near 2^32 cannot wrap back inside the surface.
    if (std::uint64_t{point.x} + rw > width || std::uint64_t{point.y} + rh > height) return false;
    if (rw == 0 || rh == 0) return true;
    // Converts the texel rectangle to the half-open span of blocks it touches. Texels 2 to 9 with
    // 4-wide blocks cover blocks 0 to 3 (exclusive).
    const std::uint64_t bx0 = point.x / info.block_width, by0 = point.y / info.block_height;
    const std::uint64_t bx1 = (std::uint64_t{point.x} + rw + info.block_width - 1) / info.block_width;
    const std::uint64_t by1 = (std::uint64_t{point.y} + rh + info.block_height - 1) / info.block_height;
    return detail::BlockRowsFit(destination.size(), pitch, by0, by1 - by0, bx0 * info.BytesPerBlock(),
                                (bx1 - bx0) * info.BytesPerBlock());
}

}  // namespace

namespace detail {

// Returns false instead of throwing when width * height texels cannot be allocated; the texel
// count is formed in size_t.
bool MakeWorkSurface(WorkSurface& work, std::uint32_t width, std::uint32_t height) {
    try {
        work.width = width;
        work.height = height;
        work.texels.assign(std::size_t{width} * height, RgbaF{});
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// Checks that rows first_row to first_row + rows - 1, each running row_bytes from first_byte, end
// inside size bytes. For pitch 128, 32 rows and 128 bytes from 0: 31 * 128 + 128 = 4096.
bool BlockRowsFit(std::uint64_t size, std::uint64_t pitch, std::uint64_t first_row, std::uint64_t rows,
                  std::uint64_t first_byte, std::uint64_t row_bytes) {
    if (rows == 0 || row_bytes == 0) return true;
    // With more than one row, a row running past the pitch would spill into the next one. A single
    // row may be wider than the pitch.
    if (rows > 1 && first_byte + row_bytes > pitch) return false;
    const std::uint64_t last = first_row + rows - 1;
    // Refuses when last * pitch + first_byte + row_bytes would exceed 2^64 - 1, so the final sum
    // cannot wrap.
    if (pitch != 0 && last > (~std::uint64_t{0} - first_byte - row_bytes) / pitch) return false;
    return last * pitch + first_byte + row_bytes <= size;
}

// When the byte ranges overlap, copies the source into copy and points source at it, so writes to
// destination cannot change input still to be read. The caller must keep copy alive as long as
// source is used.
Status SeparateSource(std::span<const std::uint8_t> destination, std::span<const std::uint8_t>& source,
                      std::vector<std::uint8_t>& copy) {
    const auto d = reinterpret_cast<std::uintptr_t>(destination.data());
    const auto s = reinterpret_cast<std::uintptr_t>(source.data());
    // Half-open ranges overlap only when each starts before the other ends; an empty span overlaps
    // nothing.
    if (!(d < s + source.size() && s < d + destination.size())) return kStatusOk;
    try {
        copy.assign(source.begin(), source.end());
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    source = copy;
    return kStatusOk;
}

bool SourceRectFits(std::span<const std::uint8_t> source, std::uint32_t pitch, std::uint32_t format,
                    const Rect& rect) {
    // A turned-over rectangle is refused, while an empty one always fits.
    if (rect.left > rect.right || rect.top > rect.bottom) return false;
    if (rect.left == rect.right || rect.top == rect.bottom) return true;
    const FormatInfo& info = GetFormatInfo(FormatNumber(format));
    const std::uint64_t bx0 = rect.left / info.block_width, by0 = rect.top / info.block_height;
    const std::uint64_t bx1 = (std::uint64_t{rect.right} + info.block_width - 1) / info.block_width;
    const std::uint64_t by1 = (std::uint64_t{rect.bottom} + info.block_height - 1) / info.block_height;
    return BlockRowsFit(source.size(), pitch, by0, by1 - by0, bx0 * info.BytesPerBlock(),
                        (bx1 - bx0) * info.BytesPerBlock());
}

// Integer formats never carry gamma, even when a component's form says so.
bool HasGamma(std::uint32_t format) {
    if (FormatIsInteger(format)) return false;
    for (unsigned c = 0; c < 4; ++c) {
        if (FormatNumberForm(format, c) == kNumberGamma) return true;
    }
    return false;
}

// Decodes the texels of rect into work, placing rect's top-left texel at (at_x, at_y). The caller
// must have checked the rectangle against the source (SourceRectFits) and sized work to hold it.
// Linearise converts gamma channels to linear.
Status ReadTexels(std::span<const std::uint8_t> source, std::uint32_t pitch, std::uint32_t format,
                  const Rect& rect, std::uint32_t flags, bool linearise, WorkSurface& work,
                  std::uint32_t at_x, std::uint32_t at_y) {
    const Side s(format);
    const std::uint32_t bw = s.info->block_width, bh = s.info->block_height;
    const std::uint32_t bx0 = rect.left / bw,
                        bx1 = static_cast<std::uint32_t>((std::uint64_t{rect.right} + bw - 1) / bw);
    const std::uint32_t by0 = rect.top / bh,
                        by1 = static_cast<std::uint32_t>((std::uint64_t{rect.bottom} + bh - 1) / bh);
    // The block bounds above are only used after this check, so an empty or turned-over rectangle
    // writes nothing.
    if (rect.left >= rect.right || rect.top >= rect.bottom) return kStatusOk;
    // The float RGBA format is copied row by row with no swap or decoding.
    if (format == kFormatFloatRgba) {
        // Four little-endian floats in channel order: the rows as they stand.
        for (std::uint32_t y = rect.top; y < rect.bottom; ++y) {
            std::memcpy(&work.At(at_x, at_y + (y - rect.top)),
                        source.data() + std::size_t{y} * pitch + std::size_t{rect.left} * sizeof(RgbaF),
                        std::size_t{rect.right - rect.left} * sizeof(RgbaF));
        }
        return kStatusOk;
    }
    const std::size_t row_bytes = std::size_t{bx1 - bx0} * s.element;
    std::vector<std::uint8_t> row;
    try {
        row.resize(row_bytes);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    const bool block = s.info->kind == FormatKind::kBlock;
    const std::uint32_t number = FormatNumber(format);
    const std::uint32_t endian = FormatEndian(format);
    BlockTexels decoded;
    for (std::uint32_t by = by0; by < by1; ++by) {
        // SwapBytes copies into the work row while swapping, so the source is never changed. Whole
        // blocks are read even when the rectangle covers only part of them.
        SwapBytes(row.data(), source.data() + std::size_t{by} * pitch + std::size_t{bx0} * s.element,
                  row_bytes, endian);
        for (std::uint32_t bx = bx0; bx < bx1; ++bx) {
            const std::uint8_t* element = row.data() + std::size_t{bx - bx0} * s.element;
            if (block) DecodeXboxBlock(number, flags, element, decoded);
            // Block formats decode through DecodeXboxBlock; other elements are loaded as words for
            // DecodeTexel.
            const ElementWords words = block ? ElementWords{} : LoadElement(element, s.element);
            for (std::uint32_t j = 0; j < bw * bh; ++j) {
                const std::uint32_t x = bx * bw + j % bw, y = by * bh + j / bw;
                // Texels of edge blocks that fall outside the rectangle are decoded but not
                // stored.
                if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) continue;
                RgbaF t;
                if (block) {
                    const float comps[4] = {decoded[j].r, decoded[j].g, decoded[j].b, decoded[j].a};
                    t = RgbaF{Channel(comps, s.swizzle[0]), Channel(comps, s.swizzle[1]),
                              Channel(comps, s.swizzle[2]), Channel(comps, s.swizzle[3])};
                } else {
                    t = DecodeTexel(s, words, j);
                }
                if (linearise) ApplyGamma(t, s.gamma, true);
                work.At(at_x + (x - rect.left), at_y + (y - rect.top)) = t;
            }
        }
    }
    return kStatusOk;
}

// Reads whole blocks from block_x0 to block_x1 and block_y0 to block_y1 (exclusive) into work from
// (0, 0), with no gamma change. The status of ReadTexels is not passed on.
void ReadBlocks(std::span<const std::uint8_t> surface, std::uint32_t pitch, std::uint32_t format,
                std::uint32_t block_x0, std::uint32_t block_x1, std::uint32_t block_y0,
                std::uint32_t block_y1, std::uint32_t flags, WorkSurface& work) {
    const FormatInfo& info = GetFormatInfo(FormatNumber(format));
    const Rect rect{block_x0 * info.block_width, block_y0 * info.block_height, block_x1 * info.block_width,
                    block_y1 * info.block_height};
    ReadTexels(surface, pitch, format, rect, flags, false, work, 0, 0);
}

}  // namespace detail

Status CopyXboxSurface(std::span<std::uint8_t> destination, std::uint32_t destination_pitch,
                       std::uint32_t width, std::uint32_t height, std::uint32_t destination_format,
                       Point destination_point, std::span<const std::uint8_t> source,
                       std::uint32_t source_pitch, std::uint32_t source_format,
                       std::optional<Rect> source_rect, std::uint32_t flags, float alpha_threshold) {
    const std::uint32_t dn = FormatNumber(destination_format), sn = FormatNumber(source_format);
    // Checks the format numbers, not the full words: both sides must hold texels, and the
    // destination may not be kFormatDxt3a1111.
    if (RefusedFormat(dn) || RefusedFormat(sn) || dn == kFormatDxt3a1111) return kStatusNotImplemented;
    const Rect rect = DefaultRect(source_rect, width, height);
    // Both rectangles are checked before any byte is written, so a refused call leaves the
    // destination as it was.
    if (!detail::SourceRectFits(source, source_pitch, source_format, rect)) return kStatusInvalidArg;
    const std::uint32_t rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    const Side d(destination_format);
    if (!DestinationFits(destination, destination_pitch, width, height, *d.info, destination_point, rw, rh)) {
        return kStatusInvalidArg;
    }
    if (rw == 0 || rh == 0) return kStatusOk;
    const std::uint32_t bw = d.info->block_width, bh = d.info->block_height;

    // Same format, same flags, whole blocks: rows of blocks are copied as they stand.
    const bool whole_blocks = destination_point.x % bw == 0 && destination_point.y % bh == 0 &&
                              rect.left % bw == 0 && rect.top % bh == 0 &&
                              (rect.right % bw == 0 || rect.right == width) &&
                              (rect.bottom % bh == 0 || rect.bottom == height);
    // Flag bits 0 and 1 must agree, and bits 2 and 3 must agree, for bytes to pass unconverted.
    const bool flag_pairs_equal =
        ((flags & 1) != 0) == ((flags & 2) != 0) && ((flags & 4) != 0) == ((flags & 8) != 0);
    // A rectangle may end mid-block only at the surface's right or bottom edge, where the whole
    // last block is copied. memmove lets rows of one buffer overlap.
    if (destination_format == source_format && flag_pairs_equal && whole_blocks) {
        const std::size_t bytes = std::size_t{(rw + bw - 1) / bw} * d.element;
        for (std::uint32_t by = rect.top / bh, i = 0; by < (rect.bottom + bh - 1) / bh; ++by, ++i) {
            std::memmove(
                destination.data() + std::size_t{destination_point.y / bh + i} * destination_pitch +
                    std::size_t{destination_point.x / bw} * d.element,
                source.data() + std::size_t{by} * source_pitch + std::size_t{rect.left / bw} * d.element,
                bytes);
        }
        return kStatusOk;
    }

    // Block-compressed destinations take their own path, which receives the rectangle already
    // checked here.
    if (IsBlockCompressed(dn)) {
        return CompressXboxBlocks(destination, destination_pitch, width, height, destination_format,
                                  destination_point, source, source_pitch, source_format, rect, flags,
                                  alpha_threshold);
    }

    // Gamma is changed only when one side has it and the other has not.
    const bool source_gamma = detail::HasGamma(source_format),
               destination_gamma = detail::HasGamma(destination_format);
    const bool linearise = source_gamma && !destination_gamma;
    const bool encode_gamma = destination_gamma && !source_gamma;

    // The source one destination row of elements at a time, as float texels.
    WorkSurface work;
    // The work surface holds one destination element row: rw texels by the block height. Each pass
    // refills it from (0, 0).
    if (!detail::MakeWorkSurface(work, rw, bh)) return kStatusOutOfMemory;
    const std::uint32_t dbx0 = destination_point.x / bw;
    const std::uint32_t dbx1 = (destination_point.x + rw + bw - 1) / bw;
    const std::size_t drow_bytes = std::size_t{dbx1 - dbx0} * d.element;
    std::vector<std::uint8_t> drow;
    try {
        drow.resize(drow_bytes);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    const std::uint32_t endian = FormatEndian(destination_format);
    // Elements spanning several texels may be only partly covered, so they are read back and
    // updated rather than rebuilt.
    const bool partial_elements = bw > 1 || bh > 1;
    // Destination rows of elements, each read from the source texels of its rows.
    const std::uint32_t dby0 = destination_point.y / bh, dby1 = (destination_point.y + rh + bh - 1) / bh;
    for (std::uint32_t dby = dby0; dby < dby1; ++dby) {
        // Texel rows y0 to y1 are the part of this element row inside the destination rectangle.
        // With 4-high blocks and a point y of 6, the first row covers texels 6 and 7 only.
        const std::uint32_t y0 = std::max(dby * bh, destination_point.y);
        const std::uint32_t y1 = std::min((dby + 1) * bh, destination_point.y + rh);
        const Rect rows{rect.left, rect.top + (y0 - destination_point.y), rect.right,
                        rect.top + (y1 - destination_point.y)};
        const Status status =
            detail::ReadTexels(source, source_pitch, source_format, rows, flags, linearise, work, 0, 0);
        if (status != kStatusOk) return status;
        std::uint8_t* target =
            destination.data() + std::size_t{dby} * destination_pitch + std::size_t{dbx0} * d.element;
        // Loads the existing destination elements in little-endian order, so texels outside the
        // rectangle keep their old bits.
        if (partial_elements) SwapBytes(drow.data(), target, drow_bytes, endian);
        for (std::uint32_t dbx = dbx0; dbx < dbx1; ++dbx) {
            std::uint8_t* element = drow.data() + std::size_t{dbx - dbx0} * d.element;
            // Single-texel elements are fully overwritten, so they start from zero.
            ElementWords words = partial_elements ? LoadElement(element, d.element) : ElementWords{};
            for (std::uint32_t j = 0; j < bw * bh; ++j) {
                const std::uint32_t x = dbx * bw + j % bw, y = dby * bh + j / bw;
                if (x < destination_point.x || x >= destination_point.x + rw || y < y0 || y >= y1) continue;
                RgbaF t = work.At(x - destination_point.x, y - y0);
                if (encode_gamma) ApplyGamma(t, d.gamma, false);
                EncodeTexel(d, t, words, j, alpha_threshold);
            }
            StoreElement(element, d.element, words);
        }
        // Swaps back by the destination's endian field as it stores the row; the swap mode is its
        // own inverse for every mode shown in the tests.
        SwapBytes(target, drow.data(), drow_bytes, endian);
    }
    return kStatusOk;
}

// Converts a float to a half with round-half-to-even. Worked case: 1.0f has bits 0x3F800000, which
// after rebasing are 0x07800000, and >> 13 gives 0x3C00.
std::uint16_t FloatToHalf(float value) {
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    std::uint32_t n = b & 0x7FFFFFFF;
    std::uint32_t magnitude;
    // Magnitudes too large for a half, including infinities and NaNs, all become 0x7FFF, with the
    // sign kept.
    if (n > 0x47FFEFFF) {
        magnitude = 0x7FFF;
    } else {
        if (n > 0x387FFFFF) {
            n -= 0x38000000;
        } else {
            // Too small for a normal half: the mantissa with its leading bit is shifted down to a
            // subnormal. Shifts of 32 or more would be undefined, so they give 0.
            const std::uint32_t shift = 113 - ((b >> 23) & 0xFF);
            n = shift >= 32 ? 0 : ((b & 0x7FFFFF) | 0x800000) >> shift;
        }
        // Adding 0xFFF plus the lowest kept bit rounds to nearest, with ties going to the even
        // result, before the 13 low bits are dropped.
        magnitude = (((n >> 13) & 1) + n + 0xFFF) >> 13 & 0x7FFF;
    }
    return static_cast<std::uint16_t>(((b >> 16) & 0x8000) | magnitude);
}

// Exponent 0 gives mantissa * 2^-24. Otherwise the leading bit is restored: 0x3C00 has exponent 15
// and gives 0x400 * 2^-10 = 1.
float HalfToFloat(std::uint16_t half) {
    const std::uint32_t exponent = (half >> 10) & 0x1F, mantissa = half & 0x3FF;
    // Exponent 31 is read as an ordinary exponent, so these halves decode to finite values.
    float magnitude = exponent == 0
                          ? std::ldexp(static_cast<float>(mantissa), -24)
                          : std::ldexp(static_cast<float>(mantissa | 0x400), static_cast<int>(exponent) - 25);
    return (half & 0x8000) ? -magnitude : magnitude;
}

// Piecewise-linear curve on an 8-bit code scaled to 10 bits. c = 100 gives e = 4 * 100 - 256 =
// 144; the top segment at c = 255 gives 1016 + 7 = 1023, i.e. 1.
float GammaToLinear(float value) {
    const float c = 255.0f * std::clamp(value, 0.0f, 1.0f);
    float result;
    if (c < 64) {
        result = c;
    } else if (c < 96) {
        result = 2 * c - 64;
    } else if (c < 192) {
        const float e = 4 * c - 256;
        result = e + std::trunc(e / 256);
    } else {
        const float e = 8 * c - 1024;
        result = e + std::trunc(e / 128);
    }
    // Results run from 0 to 1023, so dividing by 1023 maps them back to [0, 1].
    return result * (1.0f / 1023.0f);
}

// Inverse curve in 10-bit steps. v = 1 gives b = 1023, and trunc(1023 / 8) / 255 + 128 / 255 = 1.
float LinearToGamma(float value) {
    const float v = std::clamp(value, 0.0f, 1.0f);
    const float b = std::nearbyint(1023.0f * v);
    // Below 64 / 1023 the curve is identity on codes: b = 63 maps to 63 / 255.
    if (v < 64.0f / 1023) return b / 255;
    if (v < 128.0f / 1023) return std::trunc(b / 2) / 255 + 32.0f / 255;
    if (v < 512.0f / 1023) return std::trunc(b / 4) / 255 + 64.0f / 255;
    return std::trunc(b / 8) / 255 + 128.0f / 255;
}

}  // namespace xbox_texture
