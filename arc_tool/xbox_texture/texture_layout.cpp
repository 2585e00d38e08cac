// Level layout of Xbox 360 textures: surface alignment, level sizes and offsets, packed mip tail.
#include "arc_tool/xbox_texture/texture_layout.h"

#include <algorithm>

#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

// A w x h texel surface as the hardware lays it out.
struct SurfaceShape {
    // Sizes are of the aligned surface, not the requested one, so the 4 KiB rounding applies to
    // the whole aligned area.
    std::uint64_t aligned_width = 0;   // texels
    std::uint64_t aligned_height = 0;  // texels
    std::uint64_t row_bytes = 0;       // bytes of one texel row of the aligned width
    std::uint64_t size = 0;            // rounded to 4 KiB
    std::uint64_t row_pitch = 0;       // bytes of one row of blocks
};

// Tiled formats pad the width to 32 blocks. Linear formats pad it to at least 32 blocks and at
// least 256 bytes of blocks. For 4-byte texels in 1x1 blocks, e = max(32, 256 / 4) = 64, so a
// width of 100 becomes 128. The height is always padded to 32 block rows.
SurfaceShape AlignSurface(std::uint64_t w, std::uint64_t h, std::uint32_t format) {
    const FormatInfo& info = GetFormatInfo(FormatNumber(format));
    const std::uint64_t bw = info.block_width, bh = info.block_height, bpt = info.bits_per_texel;
    SurfaceShape s;
    if (FormatIsTiled(format)) {
        s.aligned_width = AlignUp(w, 32 * bw);
    } else {
        // A format reporting 0 bytes per block would otherwise divide by zero.
        const std::uint64_t block_bytes = std::max<std::uint64_t>(1, info.BytesPerBlock());
        const std::uint64_t e = std::max<std::uint64_t>(32, 256 / block_bytes);
        s.aligned_width = AlignUp(w, bw * e);
    }
    s.aligned_height = AlignUp(h, 32 * bh);
    s.row_bytes = s.aligned_width * bpt / 8;
    s.size = AlignUp(s.row_bytes * s.aligned_height, 4096);
    // One row of blocks spans block_height texel rows.
    s.row_pitch = s.row_bytes * bh;
    return s;
}

// Holds what every level computation needs, so the header is decoded once per public call.
struct Chain {
    std::uint32_t width, height;  // level 0
    std::uint32_t lw, lh;         // log2 of the power-of-two sizes
    bool tail;                    // packed mip tail on
    std::uint32_t tail_base;      // T
};

// A zero side is treated as 1. lw and lh use the size rounded up to a power of two, so a width of
// 100 gives 128 and lw = 7.
Chain ChainOf(const XboxTextureHeader& h) {
    Chain c;
    c.width = std::max<std::uint32_t>(1, h.width);
    c.height = std::max<std::uint32_t>(1, h.height);
    c.lw = Log2Floor(NextPowerOfTwo(c.width));
    c.lh = Log2Floor(NextPowerOfTwo(c.height));
    c.tail = h.packed_mips;
    c.tail_base = GetPackedMipTailBaseLevel(c.width, c.height, h.border);
    return c;
}

// True only when the smaller side is already at or below the tail size, so even level 0 lives in
// the tail surface.
bool LevelZeroIsPacked(const Chain& c) {
    return c.tail && c.tail_base == 0;
}

// Width and height of the memory surface of a level.
void MemorySurfaceSize(const Chain& c, std::uint32_t level, std::uint64_t& w, std::uint64_t& h) {
    // Level 0 keeps its real size unless the tail is on and a side rounds to 16 or fewer texels.
    // Every other level is the power-of-two size halved per level, clamped to 1. With the tail on,
    // levels past the tail base reuse the tail base size, so all packed levels share one surface.
    // For 256x64 the tail base is 2, so level 3 gets a 64x16 surface.
    if (level == 0 && (!c.tail || (c.lw > 4 && c.lh > 4))) {
        w = c.width;
        h = c.height;
        return;
    }
    const std::uint32_t l = c.tail ? std::min(level, c.tail_base) : level;
    w = std::uint64_t{1} << (c.lw > l ? c.lw - l : 0);
    h = std::uint64_t{1} << (c.lh > l ? c.lh - l : 0);
}

SurfaceShape LevelSurface(const XboxTextureHeader& header, const Chain& c, std::uint32_t level) {
    std::uint64_t w = 0, h = 0;
    MemorySurfaceSize(c, level, w, h);
    SurfaceShape s = AlignSurface(w, h, header.format);
    // Only level 0 takes the header pitch. aligned_height still comes from AlignSurface, and the
    // size and row pitch are redone for the new width.
    if (level == 0 && header.pitch != 0) {
        // Level 0 keeps the pitch the header holds.
        const FormatInfo& info = GetFormatInfo(FormatNumber(header.format));
        s.aligned_width = std::uint64_t{header.pitch} * 32;
        s.row_bytes = s.aligned_width * info.bits_per_texel / 8;
        s.size = AlignUp(s.row_bytes * s.aligned_height, 4096);
        s.row_pitch = s.row_bytes * info.block_height;
    }
    return s;
}

// Byte offset of a packed level within the tail surface.
std::uint64_t TailByteOffset(const XboxTextureHeader& header, const Chain& c, std::uint32_t level) {
    // The position is in texels. y counts whole texel rows of the tail surface, and x is turned
    // into bytes through bits per texel times block width.
    const TailPosition p = GetXboxMipTailPosition(c.width, c.height, level);
    const SurfaceShape tail = LevelSurface(header, c, c.tail_base);
    const FormatInfo& info = GetFormatInfo(FormatNumber(header.format));
    return std::uint64_t{p.y} * tail.row_bytes +
           std::uint64_t{p.x} * info.bits_per_texel * info.block_width / 8;
}

}  // namespace

// The border removes 2 texels from each side first. The result is the level whose smaller
// power-of-two side is 16. For 256x64: min(8, 6) - 4 = 2. Sides of 16 or less give 0.
std::uint32_t GetPackedMipTailBaseLevel(std::uint32_t width, std::uint32_t height, bool border) {
    const std::uint32_t inner = border ? 2 : 0;
    const std::uint32_t w = width > inner ? width - inner : 1;
    const std::uint32_t h = height > inner ? height - inner : 1;
    const std::uint32_t smaller = std::min(Log2Floor(NextPowerOfTwo(w)), Log2Floor(NextPowerOfTwo(h)));
    return smaller > 4 ? smaller - 4 : 0;
}

TailPosition GetXboxMipTailPosition(std::uint32_t width, std::uint32_t height, std::uint32_t level) {
    width = std::max<std::uint32_t>(1, width);
    height = std::max<std::uint32_t>(1, height);
    // The border is not passed here, so positions always follow the borderless tail base.
    const std::uint32_t t = GetPackedMipTailBaseLevel(width, height, false);
    const std::uint32_t lw = Log2Floor(NextPowerOfTwo(width)), lh = Log2Floor(NextPowerOfTwo(height));
    // A side above 2^31 has a power-of-two size of 2^32: 64-bit arithmetic.
    const std::uint64_t wt = std::uint64_t{1} << (lw > t ? lw - t : 0);
    const std::uint64_t ht = std::uint64_t{1} << (lh > t ? lh - t : 0);
    // k is the level's index inside the tail. Levels below the tail base also give k = 0.
    const std::uint32_t k = level > t ? level - t : 0;
    TailPosition p;
    // On a surface wider than tall, the first three packed levels step down y at 16, 8, 4. Later
    // ones step along x at wt >> (k - 2). For 256x64 (t = 2, wt = 64, ht = 16), level 5 has k = 3
    // and sits at x = 32. Tall or square surfaces swap the axes. The k - 2 < 64 check keeps the
    // shift defined; larger k stays at (0, 0).
    if (wt > ht) {
        if (k < 3) {
            p.y = 16u >> k;
        } else if (k - 2 < 64) {
            p.x = static_cast<std::uint32_t>(wt >> (k - 2));
        }
    } else {
        if (k < 3) {
            p.x = 16u >> k;
        } else if (k - 2 < 64) {
            p.y = static_cast<std::uint32_t>(ht >> (k - 2));
        }
    }
    return p;
}

std::uint64_t FillXboxTextureHeader(std::uint32_t width, std::uint32_t height, std::uint32_t level_count,
                                    std::uint32_t usage, std::uint32_t format, std::int32_t exponent_bias,
                                    std::uint32_t flags, std::uint32_t base_offset, std::uint32_t mip_offset,
                                    std::uint32_t pitch, XboxTextureHeader& header, std::uint64_t& base_size,
                                    std::uint64_t& mip_size) {
    width = std::max<std::uint32_t>(1, width);
    height = std::max<std::uint32_t>(1, height);
    // For example, 300x200 gives floor(log2 300) + 1 = 9 levels.
    if (level_count == 0) level_count = Log2Floor(std::max(width, height)) + 1;

    header = XboxTextureHeader{};
    header.width = width;
    header.height = height;
    header.depth = 1;
    header.level_count = level_count;
    header.format = format;
    header.usage = usage;
    header.packed_mips = (flags & kHeaderNoPackedMips) == 0;
    header.border = (flags & kHeaderBorder) != 0;
    header.exponent_bias = exponent_bias;
    header.base_address = base_offset;
    header.mip_address = mip_offset;

    const Chain c = ChainOf(header);
    // The first call sees pitch 0 and yields the computed alignment. Once the pitch is stored, the
    // second call takes the pitch path, so a caller-given pitch also shapes base_size.
    const SurfaceShape level0 = LevelSurface(header, c, 0);
    header.pitch = pitch != 0 ? pitch : static_cast<std::uint32_t>(level0.aligned_width / 32);
    const SurfaceShape base = LevelSurface(header, c, 0);

    const FormatInfo& info = GetFormatInfo(FormatNumber(format));
    // Tiled level 0 takes the whole 4 KiB-rounded surface. A lone linear level with no tail or
    // border stops at the block-rounded real height. Otherwise the padded height is used without 4
    // KiB rounding.
    if (FormatIsTiled(format)) {
        base_size = base.size;
    } else if (level_count == 1 && !c.tail && !header.border) {
        base_size = base.row_bytes * AlignUp(height, info.block_height);
    } else {
        base_size = base.row_bytes * base.aligned_height;
    }

    // The last separate level is the tail base when the tail is on. Its surface holds every packed
    // level, so it is counted once.
    const std::uint32_t last_separate = c.tail ? std::min(level_count - 1, c.tail_base) : level_count - 1;
    mip_size = 0;
    // When level 0 is packed, all levels sit in the base surface and mip_size stays 0.
    if (!LevelZeroIsPacked(c)) {
        for (std::uint32_t level = 1; level <= last_separate; ++level) {
            mip_size += LevelSurface(header, c, level).size;
        }
    }
    if (mip_offset == kMipsAfterBase && level_count > 1 && mip_size != 0) {
        // The mip data starts on a 4 KiB boundary, and base_size grows to include the padding.
        base_size = AlignUp(base_size, 4096);
        header.mip_address = static_cast<std::uint32_t>(base_offset + base_size);
    }
    return base_size + mip_size;
}

void GetXboxTextureLevelDesc(const XboxTextureHeader& header, std::uint32_t level, XboxLevelDesc& desc) {
    const Chain c = ChainOf(header);
    const FormatInfo& info = GetFormatInfo(FormatNumber(header.format));
    const SurfaceShape s = LevelSurface(header, c, level);
    desc = XboxLevelDesc{};
    // Width and height are the real level sizes, shifted from level 0. The row pitch and slice
    // size below come from the power-of-two memory surface instead.
    desc.width = level < 32 ? std::max<std::uint32_t>(1, c.width >> level) : 1;
    desc.height = level < 32 ? std::max<std::uint32_t>(1, c.height >> level) : 1;
    desc.depth = 1;
    desc.format = header.format;
    desc.row_pitch = static_cast<std::uint32_t>(s.row_pitch);
    desc.slice_size = s.size;
    desc.bits_per_texel = info.bits_per_texel;
    desc.width_in_blocks = (desc.width + info.block_width - 1) / info.block_width;
    desc.height_in_blocks = (desc.height + info.block_height - 1) / info.block_height;
    desc.depth_in_blocks = 1;
    desc.bytes_per_block = info.BytesPerBlock();
    if (FormatIsTiled(header.format)) desc.flags |= kLevelTiled;
    if (c.tail && level >= c.tail_base) desc.flags |= kLevelPacked;
    if (header.border) desc.flags |= kLevelBorder;
}

std::uint64_t GetXboxMipLevelOffset(const XboxTextureHeader& header, std::uint32_t /*array_index*/,
                                    std::uint32_t level) {
    const Chain c = ChainOf(header);
    // Here every level, 0 included, is a position inside the one surface at the base data.
    if (LevelZeroIsPacked(c)) return TailByteOffset(header, c, level);
    if (level == 0) return 0;
    const std::uint32_t last = c.tail ? std::min(level, c.tail_base) : level;
    std::uint64_t offset = 0;
    // Levels 1 up to, but not including, the level (or the tail base) are stacked surface after
    // surface. For 256x64, level 3 adds level 1's size, then its tail position.
    for (std::uint32_t l = 1; l < last; ++l) offset += LevelSurface(header, c, l).size;
    if (c.tail && level >= c.tail_base) offset += TailByteOffset(header, c, level);
    return offset;
}

}  // namespace xbox_texture
