/*
 * Tests of tiling, untiling and endian swapping of surfaces. Tiled addresses are checked against
 * worked values, against a one-to-one property on a 64 x 32 surface, and against ReferenceAddress,
 * a separate 64-bit writing of the address formula. Round trips through TileXboxTextureLevel and
 * UntileXboxSurface must return every row for five element sizes. Further cases cover placement
 * inside the mip tail and untiling in place. They also cover refusals that must leave buffers
 * untouched, including tiled extents past 4 GiB and pitch products that would wrap in 32 bits. The
 * rest cover SwapBytes and SwapSurfaceEndian on rows, single runs and overlapping buffers.
 */
#include "arc_tool/xbox_texture/tiling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>
#include <vector>

#include "arc_tool/xbox_texture/endian_swap.h"
#include "arc_tool/xbox_texture/texture_layout.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

TEST(TiledAddress, FourByteElementsOfTheWorkedExamples) {
    struct Row {
        std::uint32_t x, y, aligned_width, address;
    };
    // With 4-byte elements (last argument 2 is the log2 of the element size): x = 1 steps 4 bytes
    // and y = 1 steps 16. A 32-element-wide surface's next row of 32 x 32 tiles starts at 4096, as
    // does the next tile across when the width is 64.
    for (const Row& r : {Row{0, 0, 32, 0}, Row{1, 0, 32, 4}, Row{0, 1, 32, 16}, Row{0, 2, 32, 256},
                         Row{8, 0, 32, 64}, Row{0, 32, 32, 4096}, Row{32, 0, 64, 4096}}) {
        EXPECT_EQ(TiledAddress(r.x, r.y, r.aligned_width, 2), r.address) << r.x << "," << r.y;
    }
}

TEST(TiledAddress, SixtyFourByThirtyTwoElementsFillTheirBytesOneToOne) {
    // Element sizes of 2 to 16 bytes: every address must be a multiple of the element size, below
    // the surface's size, and distinct. So 2048 distinct addresses show the 2048 elements fill the
    // surface one to one.
    for (std::uint32_t lb = 1; lb <= 4; ++lb) {
        std::set<std::uint32_t> seen;
        for (std::uint32_t y = 0; y < 32; ++y) {
            for (std::uint32_t x = 0; x < 64; ++x) {
                const std::uint32_t a = TiledAddress(x, y, 64, lb);
                EXPECT_EQ(a % (1u << lb), 0u);
                EXPECT_LT(a, 2048u << lb);
                seen.insert(a);
            }
        }
        EXPECT_EQ(seen.size(), 2048u) << "lb " << lb;
    }
    // With one-byte elements the tiled addresses are not contiguous, so the extent exceeds 64 * 32
    // = 2048. With 4-byte elements it is exactly 64 * 32 * 4.
    EXPECT_EQ(TiledSurfaceExtent(64, 32, 0), 3072u);  // one-byte elements leave gaps
    EXPECT_EQ(TiledSurfaceExtent(64, 32, 2), 8192u);
}

// The address function as written out for this test alone.
std::uint64_t ReferenceAddress(std::uint64_t x, std::uint64_t y, std::uint64_t aligned_width,
                               std::uint64_t lb) {
    // Computed in 64 bits so tall surfaces do not wrap. Worked case (8, 0, 32, 2): macro and micro
    // are 0, the offset is 0, and only the last term adds ((0 * 2 + 8 / 8) % 4) * 64 = 64,
    // matching the table above.
    std::uint64_t macro = ((x / 32) + (y / 32) * (aligned_width / 32)) * (128u << lb);
    std::uint64_t micro = ((x % 8) + (y % 8 / 2) * 8) * (1u << lb);
    std::uint64_t offset =
        macro + (micro / 16) * 32 + micro % 16 + ((y / 8) % 2) * (64u << lb) + (y % 2) * 16;
    return (offset / 512) * 4096 + (offset / 64 % 8) * 256 + offset % 64 + ((y / 16) % 2) * 2048 +
           (((y / 8) % 2 * 2 + x / 8) % 4) * 64;
}

// One element layout per row of kFamilies: a format number, the bytes per element, and the texels
// per block side.
struct Family {
    std::uint32_t format_number;
    std::uint32_t element;
    std::uint32_t block;  // texels per block side (1 or 4)
};
// 1-, 2- and 4-byte texels, then 8- and 16-byte 4 x 4 blocks.
constexpr Family kFamilies[] = {{0x02, 1, 1}, {0x04, 2, 1}, {0x06, 4, 1}, {0x12, 8, 4}, {0x14, 16, 4}};

std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // The i / 251 term keeps the bytes from repeating every 256 positions, so a copy from a wrong
    // offset rarely matches by chance.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + 1);
    return v;
}

TEST(Tiling, TileThenUntileIsTheIdentityForEveryElementSize) {
    struct Size {
        std::uint32_t w, h;  // texels
    };
    for (const Family& f : kFamilies) {
        for (const Size s :
             {Size{64, 64}, Size{128, 32}, Size{24, 100}, Size{37, 19}, Size{1, 1}, Size{3, 5}}) {
            SCOPED_TRACE(testing::Message() << "format " << f.format_number << " " << s.w << "x" << s.h);
            // Surface size in elements: texels rounded up to whole blocks, e.g. 37 x 19 texels of
            // a 4 x 4 family are 10 x 5 blocks.
            const std::uint32_t ew = (s.w + f.block - 1) / f.block, eh = (s.h + f.block - 1) / f.block;
            // Three spare bytes per row show that the pitch, not the element width, steps the
            // rows. Only the first ew * element bytes of each row are compared.
            const std::uint32_t pitch = ew * f.element + 3;  // pitches need not be tight
            const auto plain = Pattern(std::size_t{pitch} * eh);
            std::vector<std::uint8_t> tiled(TiledSurfaceExtent(ew, eh, Log2ElementSize(f.element)));
            ASSERT_EQ(TileXboxTextureLevel(s.w, s.h, 0, f.format_number, kHeaderNoPackedMips, tiled, 0, {},
                                           plain, pitch, std::nullopt),
                      kStatusOk);
            std::vector<std::uint8_t> back(plain.size(), 0);
            ASSERT_EQ(UntileXboxSurface(back, pitch, {}, tiled, ew, eh, std::nullopt, f.element), kStatusOk);
            for (std::uint32_t y = 0; y < eh; ++y) {
                ASSERT_EQ(0, std::memcmp(&back[y * pitch], &plain[y * pitch], ew * f.element)) << "row " << y;
            }
            // A few elements against the address formula written out above.
            const std::uint32_t aligned = (ew + 31) / 32 * 32;
            // Corners and an inner element. With ew or eh of 1 several of these pairs coincide.
            for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{ew - 1, eh - 1},
                                       std::pair{ew / 2, eh / 3}, std::pair{ew - 1, 0u}}) {
                const auto a = ReferenceAddress(x, y, aligned, Log2ElementSize(f.element));
                EXPECT_EQ(0, std::memcmp(&tiled[a], &plain[y * pitch + x * f.element], f.element))
                    << x << "," << y;
            }
        }
    }
}

TEST(Tiling, UntilingAWholeDxt5LevelFillsEveryRow) {
    const std::uint32_t w = 256, h = 128;  // blocks
    // 256 x 128 blocks of 16 bytes (log2 4). Rows and columns are sampled at steps of 37 and 29,
    // then the last block is checked on its own.
    const auto tiled = Pattern(TiledSurfaceExtent(w, h, 4));
    std::vector<std::uint8_t> plain(std::size_t{w} * 16 * h, 0);
    ASSERT_EQ(UntileXboxSurface(plain, w * 16, {}, tiled, w, h, std::nullopt, 16), kStatusOk);
    for (std::uint32_t y = 0; y < h; y += 37) {
        for (std::uint32_t x = 0; x < w; x += 29) {
            EXPECT_EQ(0, std::memcmp(&plain[(y * w + x) * 16], &tiled[ReferenceAddress(x, y, w, 4)], 16));
        }
    }
    EXPECT_EQ(0, std::memcmp(&plain[plain.size() - 16], &tiled[ReferenceAddress(w - 1, h - 1, w, 4)], 16));
}

TEST(Tiling, UntilingInPlaceReadsTheSourceFirst) {
    const std::uint32_t w = 32, h = 8;
    auto buffer = Pattern(TiledSurfaceExtent(w, h, 2));
    const auto tiled = buffer;
    // The same buffer is passed as source and destination. The result must equal untiling from an
    // untouched copy, so every tiled byte must be read before any row is written.
    ASSERT_EQ(UntileXboxSurface(buffer, w * 4, {}, buffer, w, h, std::nullopt, 4), kStatusOk);
    std::vector<std::uint8_t> expected(w * 4 * h);
    ASSERT_EQ(UntileXboxSurface(expected, w * 4, {}, tiled, w, h, std::nullopt, 4), kStatusOk);
    EXPECT_EQ(0, std::memcmp(buffer.data(), expected.data(), expected.size()));
}

TEST(Tiling, TailLevelsMoveToTheirTailPosition) {
    // Level 4 of a 256 x 256 DXT1 texture: 4 x 4 blocks at block (4, 0) of the tail surface.
    XboxTextureHeader header;
    std::uint64_t base = 0, mip = 0;
    FillXboxTextureHeader(256, 256, 9, 0, 0x1A200152, 0, 0, 0, kMipsAfterBase, 0, header, base, mip);
    std::vector<std::uint8_t> texture(base + mip, 0);
    // Four rows of four 8-byte blocks with a plain pitch of 32 bytes.
    const auto plain = Pattern(4 * 8 * 4);
    const std::uint64_t offset = base + GetXboxMipLevelOffset(header, 0, 4);
    ASSERT_EQ(TileXboxTextureLevel(256, 256, 4, 0x12, 0, texture, offset, {}, plain, 32, std::nullopt),
              kStatusOk);
    // The tail surface starts at 24576 past the base, as checked in texture_layout_test.
    const std::uint64_t tail = base + 24576;
    EXPECT_EQ(0, std::memcmp(&texture[tail + ReferenceAddress(4, 0, 32, 3)], &plain[0], 8));
    // The last block of the level, (3, 3), lands at tail block (7, 3) because the level sits at
    // block x = 4; in the plain rows it starts at 3 * 32 + 24.
    EXPECT_EQ(0, std::memcmp(&texture[tail + ReferenceAddress(7, 3, 32, 3)], &plain[3 * 32 + 24], 8));

    std::vector<std::uint8_t> untailed(8192, 0);
    // With kHeaderNoPackedMips the same level is placed as its own surface, so its first block
    // goes to tiled block (0, 0).
    ASSERT_EQ(TileXboxTextureLevel(256, 256, 4, 0x12, kHeaderNoPackedMips, untailed, 0, {}, plain, 32,
                                   std::nullopt),
              kStatusOk);
    EXPECT_EQ(0, std::memcmp(&untailed[ReferenceAddress(0, 0, 32, 3)], &plain[0], 8));
}

TEST(Tiling, RectanglesAndBuffersThatDoNotFitAreRefused) {
    // A 32 x 32 surface of 4-byte elements. In every refused case the destination must keep its
    // 0xEE bytes.
    const auto tiled = Pattern(TiledSurfaceExtent(32, 32, 2));
    std::vector<std::uint8_t> plain(32 * 4 * 32, 0xEE);
    const std::vector<std::uint8_t> untouched = plain;
    struct Case {
        const char* what;
        std::uint32_t pitch, width, height;
        std::optional<Rect> rect;
        Point point;
        std::size_t source_size;
    };
    const Case cases[] = {
        {"rectangle past the surface", 128, 32, 32, Rect{0, 0, 33, 32}, {}, tiled.size()},
        {"rectangle turned over", 128, 32, 32, Rect{5, 0, 4, 32}, {}, tiled.size()},
        {"point pushes rows past the buffer", 128, 32, 32, std::nullopt, Point{0, 1}, tiled.size()},
        {"row wider than the pitch", 64, 32, 2, std::nullopt, {}, tiled.size()},
        {"source shorter than the surface", 128, 32, 32, std::nullopt, {}, tiled.size() - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UntileXboxSurface(plain, c.pitch, c.point, std::span(tiled).first(c.source_size), c.width,
                                    c.height, c.rect, 4),
                  kStatusInvalidArg)
            << c.what;
        EXPECT_EQ(plain, untouched) << c.what;
    }
    // An element size of 3 bytes has no log2 and is refused.
    EXPECT_EQ(UntileXboxSurface(plain, 128, {}, tiled, 32, 32, std::nullopt, 3), kStatusInvalidArg);
    std::vector<std::uint8_t> small(100);
    // 32 x 32 four-byte elements need 4096 tiled bytes, far more than 100.
    EXPECT_EQ(
        TileXboxTextureLevel(32, 32, 0, 0x06, kHeaderNoPackedMips, small, 0, {}, plain, 128, std::nullopt),
        kStatusInvalidArg);
    std::vector<std::uint8_t> big(8192);
    // Starting at 4097, the 4096-byte surface would end at 8193, one byte past the 8192-byte
    // buffer.
    EXPECT_EQ(
        TileXboxTextureLevel(32, 32, 0, 0x06, kHeaderNoPackedMips, big, 4097, {}, plain, 128, std::nullopt),
        kStatusInvalidArg);
    EXPECT_EQ(
        TileXboxTextureLevel(32, 32, 0, 0x39, kHeaderNoPackedMips, big, 0, {}, plain, 128, std::nullopt),
        kStatusInvalidArg);  // 12-byte elements have no tiled layout
}

// Tiled addresses of a tall surface pass 4 GiB: 16-byte elements, one column, 262146 rows of
// tiles of 16 KiB. A copy near its end must reach far past small buffers, so it is refused
// (a 32-bit address wraps to a small one and the check would pass).
TEST(Tiling, TiledExtentsPastFourGibAreRefusedForSmallBuffers) {
    // 8388672 = 262146 * 32 rows, and kTop leaves the last 192 rows; 262146 tiles of 16384 bytes
    // exceed 2^32 bytes.
    constexpr std::uint32_t kHeight = 8388672, kTop = kHeight - 192;
    EXPECT_GT(TiledAddress(0, kHeight - 1, 32, 4), std::uint64_t{0xFFFFFFFF});
    EXPECT_GT(TiledSurfaceExtent(1, kHeight, 4), std::uint64_t{0xFFFFFFFF});
    std::vector<std::uint8_t> tiled(65536, 1), plain(192 * 16, 2);
    const auto untouched_plain = plain;
    EXPECT_EQ(UntileXboxSurface(plain, 16, {}, tiled, 1, kHeight, Rect{0, kTop, 1, kHeight}, 16),
              kStatusInvalidArg);
    EXPECT_EQ(plain, untouched_plain);
    const auto untouched_tiled = tiled;
    EXPECT_EQ(TileXboxTextureLevel(1, kHeight, 0, 0x23, kHeaderNoPackedMips, tiled, 0, Point{0, kTop}, plain,
                                   16, Rect{0, 0, 1, 192}),
              kStatusInvalidArg);
    EXPECT_EQ(tiled, untouched_tiled);
}

// A row pitch and a destination row near 2^32: their product must not wrap around into the buffer.
TEST(Tiling, RowsFarPastTheDestinationAreRefused) {
    const auto tiled = Pattern(TiledSurfaceExtent(32, 3, 2));
    std::vector<std::uint8_t> plain(256, 0xEE);
    // Row 0xFFFFFFFF at pitch 0xFFFFFFFF lies about 2^64 bytes in. A 32-bit product would wrap to
    // a small offset inside the 256 bytes.
    EXPECT_EQ(UntileXboxSurface(plain, 0xFFFFFFFFu, Point{0, 0xFFFFFFFFu}, tiled, 32, 3, std::nullopt, 4),
              kStatusInvalidArg);
    EXPECT_EQ(UntileXboxSurface(plain, 0xFFFFFFFFu, Point{0, 0xFFFFFFFEu}, tiled, 32, 3, std::nullopt, 4),
              kStatusInvalidArg);
    EXPECT_EQ(plain, std::vector<std::uint8_t>(256, 0xEE));
    std::vector<std::uint8_t> texture(8192);
    // A source rectangle whose rows lie near 2^32 at a pitch of 0xFFFFFFFF must be refused on the
    // source side as well.
    EXPECT_EQ(TileXboxTextureLevel(32, 3, 0, 0x06, kHeaderNoPackedMips, texture, 0, {}, plain, 0xFFFFFFFFu,
                                   Rect{0, 0xFFFFFFFDu, 32, 0xFFFFFFFFu}),
              kStatusInvalidArg);
}

TEST(EndianSwap, ModesOfTheFormatWord) {
    struct Row {
        std::uint32_t mode;
        std::vector<std::uint8_t> out;
    };
    for (const Row& r :
         {Row{0, {1, 2, 3, 4}}, Row{1, {2, 1, 4, 3}}, Row{2, {4, 3, 2, 1}}, Row{3, {3, 4, 1, 2}}}) {
        const std::vector<std::uint8_t> in = {1, 2, 3, 4};
        std::vector<std::uint8_t> out(4);
        SwapBytes(out.data(), in.data(), 4, r.mode);
        EXPECT_EQ(out, r.out) << "mode " << r.mode;
        std::vector<std::uint8_t> same = in;
        SwapBytes(same.data(), same.data(), 4, r.mode);
        EXPECT_EQ(same, r.out) << "mode " << r.mode << " in place";
    }
}

TEST(EndianSwap, SurfacesSwapRowByRowWithinTheirBuffers) {
    // A8R8G8B8 with endian 2, 3 x 2 texels, pitch 16: the padding of each row stays as it is.
    std::vector<std::uint8_t> surface(32);
    std::iota(surface.begin(), surface.end(), 0);
    ASSERT_EQ(SwapSurfaceEndian(surface, 16, surface, 16, 3, 2, 0x18280086), kStatusOk);
    // Each row swaps only its 3 * 4 = 12 texel bytes; bytes 12 to 15 and 28 to 31 keep their
    // values.
    const std::vector<std::uint8_t> expected = {3,  2,  1,  0,  7,  6,  5,  4,  11, 10, 9,
                                                8,  12, 13, 14, 15, 19, 18, 17, 16, 23, 22,
                                                21, 20, 27, 26, 25, 24, 28, 29, 30, 31};
    EXPECT_EQ(surface, expected);
    // DXT1 blocks with endian 1: 5 x 5 texels are 2 x 2 blocks.
    std::vector<std::uint8_t> blocks(32), out(32);
    std::iota(blocks.begin(), blocks.end(), 0);
    // Endian 1 swaps byte pairs, so the first pair 0, 1 becomes 1, 0 and the last pair 30, 31
    // becomes 31, 30.
    ASSERT_EQ(SwapSurfaceEndian(out, 16, blocks, 16, 5, 5, 0x1A200052), kStatusOk);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[31], 30);
    // A surface that does not fit is refused.
    EXPECT_EQ(SwapSurfaceEndian(out, 16, blocks, 16, 5, 9, 0x1A200052), kStatusInvalidArg);
    EXPECT_EQ(SwapSurfaceEndian(surface, 16, surface, 16, 3, 2, 0x18280186),
              kStatusInvalidArg);  // tiled: 32 x 32
}

// The bytes of a run swapped 8-in-32 the plain way; a last part of fewer than 4 bytes stays.
std::vector<std::uint8_t> Reversed32(std::vector<std::uint8_t> bytes) {
    // Only whole 4-byte groups are reversed, so a run of 34 bytes keeps its last two bytes.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
    return bytes;
}

TEST(EndianSwap, OnlyLargeSurfacesOfAgreeingPitchesSwapAsOneRun) {
    // 16-bit texels (R5G6B5) with an 8-in-32 swap: one run lets units cross row ends.
    constexpr std::uint32_t kFormat = 0x04 | (kSwap8In32 << 6);
    struct Case {
        std::uint32_t width, height;
        bool one_run;
    };
    // Only 17 x 17 is expected to swap as one run; the other cases swap row by row. With an odd
    // width a row is 34 bytes, so the two ways differ at the row ends.
    for (const Case& c : {Case{3, 2, false}, Case{16, 17, false}, Case{17, 16, false}, Case{17, 17, true}}) {
        const std::uint32_t pitch = c.width * 2;
        std::vector<std::uint8_t> surface(std::size_t{pitch} * c.height);
        std::iota(surface.begin(), surface.end(), 0);
        std::vector<std::uint8_t> expected;
        if (c.one_run) {
            expected = Reversed32(surface);
        } else {
            for (std::uint32_t y = 0; y < c.height; ++y) {
                const auto row = Reversed32({surface.begin() + y * pitch, surface.begin() + (y + 1) * pitch});
                expected.insert(expected.end(), row.begin(), row.end());
            }
        }
        std::vector<std::uint8_t> out(surface.size());
        ASSERT_EQ(SwapSurfaceEndian(out, pitch, surface, pitch, c.width, c.height, kFormat), kStatusOk);
        EXPECT_EQ(out, expected) << c.width << " x " << c.height;
        ASSERT_EQ(SwapSurfaceEndian(surface, pitch, surface, pitch, c.width, c.height, kFormat), kStatusOk);
        EXPECT_EQ(surface, expected) << c.width << " x " << c.height << " in place";
    }
}

TEST(EndianSwap, OverlappingSurfacesOfOtherPitchesReadEveryRowBeforeItIsOverwritten) {
    // Three rows of two A8R8G8B8 texels (8 bytes) with an 8-in-32 swap, within one buffer.
    struct Case {
        std::size_t destination, destination_pitch, source, source_pitch;
    };
    // Destination and source regions of one 64-byte buffer, overlapping in different ways and at
    // different pitches.
    const Case cases[] = {{0, 16, 0, 8},  {0, 8, 0, 16}, {8, 16, 0, 8},  {0, 16, 8, 8},
                          {8, 8, 0, 16},  {0, 8, 8, 16}, {4, 12, 0, 8},  {24, 8, 0, 16}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> buffer(64);
        std::iota(buffer.begin(), buffer.end(), 0);
        // The expected bytes come from the untouched buffer. A row overwritten before it was read
        // would show up as a mismatch.
        std::vector<std::uint8_t> expected = buffer;
        for (std::size_t row = 0; row < 3; ++row) {
            const auto at = buffer.begin() + static_cast<std::ptrdiff_t>(c.source + row * c.source_pitch);
            const auto swapped = Reversed32({at, at + 8});
            std::copy(swapped.begin(), swapped.end(),
                      expected.begin() + static_cast<std::ptrdiff_t>(c.destination + row * c.destination_pitch));
        }
        const std::span<std::uint8_t> all(buffer);
        // Each span covers three rows: two full pitches plus the 8 bytes of the last row.
        ASSERT_EQ(SwapSurfaceEndian(all.subspan(c.destination, 2 * c.destination_pitch + 8),
                                    static_cast<std::uint32_t>(c.destination_pitch),
                                    all.subspan(c.source, 2 * c.source_pitch + 8),
                                    static_cast<std::uint32_t>(c.source_pitch), 2, 3, 0x18280086),
                  kStatusOk);
        EXPECT_EQ(buffer, expected) << "destination " << c.destination << " pitch " << c.destination_pitch
                                    << ", source " << c.source << " pitch " << c.source_pitch;
    }
}

}  // namespace
}  // namespace xbox_texture
