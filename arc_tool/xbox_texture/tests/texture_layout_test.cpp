/*
 * Tests of the texture layout functions. Each case builds a header through Fill, then checks the
 * sizes it reports, the offsets of mip levels, positions inside the packed mip tail, header
 * pitches and level descriptions against values worked out by hand. Formats are passed as raw
 * format words.
 */
#include "arc_tool/xbox_texture/texture_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

constexpr std::uint32_t kDxt1Tiled = 0x1A200152;
constexpr std::uint32_t kArgbTiled = 0x18280186;

// Holds the header that Fill builds, together with the base size and mip size it returns through
// its out-parameters and the total it returns.
struct Layout {
    XboxTextureHeader header;
    std::uint64_t base = 0, mip = 0, total = 0;
};

// Passes zeros for every argument these tests don't vary and always asks for kMipsAfterBase, so
// only size, level count, format word and flags change from case to case.
Layout Fill(std::uint32_t w, std::uint32_t h, std::uint32_t levels, std::uint32_t format,
            std::uint32_t flags = 0) {
    Layout l;
    l.total = FillXboxTextureHeader(w, h, levels, 0, format, 0, flags, 0, kMipsAfterBase, 0, l.header, l.base,
                                    l.mip);
    return l;
}

TEST(TextureLayout, Dxt1FullChainSharesTailAtLevelFour) {
    const Layout l = Fill(256, 256, 9, kDxt1Tiled);
    EXPECT_EQ(GetPackedMipTailBaseLevel(256, 256, false), 4u);
    // The 256 x 256 level is 64 x 64 DXT1 blocks of 8 bytes, so 64 * 64 * 8 = 32768.
    EXPECT_EQ(l.base, 32768u);
    EXPECT_EQ(l.mip, 32768u);
    EXPECT_EQ(l.total, 65536u);
    // Levels 1 to 3 each take a whole surface of 32 x 32 blocks (8192 bytes). Level 4 is the
    // tail's base level, 32 bytes into the tail at 24576: x = 16 texels is four blocks of 8 bytes.
    const std::vector<std::uint64_t> offsets = {0, 8192, 16384, 24576 + 32};
    for (std::uint32_t level = 1; level <= 4; ++level) {
        EXPECT_EQ(GetXboxMipLevelOffset(l.header, 0, level), offsets[level - 1]) << "level " << level;
    }
    // Deeper tail levels: x = 8 and 4 texels, then down the side at y = 8 (two block rows).
    EXPECT_EQ(GetXboxMipLevelOffset(l.header, 0, 5), 24576u + 16);
    EXPECT_EQ(GetXboxMipLevelOffset(l.header, 0, 6), 24576u + 8);
    EXPECT_EQ(GetXboxMipLevelOffset(l.header, 0, 7), 24576u + 2 * 256);
}

TEST(TextureLayout, SmallDxt1LevelZeroLivesInTheTail) {
    const Layout l = Fill(16, 16, 1, kDxt1Tiled);
    // A single 16 x 16 level still takes one surface of 32 x 32 blocks, 8192 bytes, and with one
    // level there is no mip part.
    EXPECT_EQ(l.base, 8192u);
    EXPECT_EQ(l.mip, 0u);
    EXPECT_EQ(GetXboxMipLevelOffset(l.header, 0, 0), 32u);  // x = 16 texels
    const TailPosition p = GetXboxMipTailPosition(16, 16, 0);
    EXPECT_EQ(p.x, 16u);
    EXPECT_EQ(p.y, 0u);
    XboxLevelDesc d;
    GetXboxTextureLevelDesc(l.header, 0, d);
    EXPECT_EQ(d.flags, kLevelTiled | kLevelPacked);
}

TEST(TextureLayout, WideArgbTailBaseSitsBelowTheTopEdge) {
    const Layout l = Fill(64, 32, 7, kArgbTiled);
    EXPECT_EQ(GetPackedMipTailBaseLevel(64, 32, false), 1u);
    // 64 x 32 texels of 4 bytes: 64 * 32 * 4 = 8192.
    EXPECT_EQ(l.base, 8192u);
    EXPECT_EQ(l.mip, 4096u);
    EXPECT_EQ(GetXboxMipLevelOffset(l.header, 0, 1), 2048u);  // y = 16 rows of 32 texels x 4 bytes
    // The header pitch counts units of 32 texels: 64 / 32 = 2.
    EXPECT_EQ(l.header.pitch, 2u);
}

TEST(TextureLayout, LevelDescriptionsOfANonPowerOfTwoTexture) {
    const Layout l = Fill(100, 60, 0, kArgbTiled);
    // A level count of 0 asks for the full chain: 100 halves six times down to 1, giving 7 levels.
    EXPECT_EQ(l.header.level_count, 7u);
    struct Row {
        std::uint32_t level, width, height, pitch;
    };
    // Memory surfaces 100 x 60, 64 x 32, 32 x 16, ... aligned to 32 texels.
    for (const Row& r :
         {Row{0, 100, 60, 128 * 4}, Row{1, 50, 30, 64 * 4}, Row{2, 25, 15, 32 * 4}, Row{3, 12, 7, 32 * 4}}) {
        XboxLevelDesc d;
        GetXboxTextureLevelDesc(l.header, r.level, d);
        EXPECT_EQ(d.width, r.width) << r.level;
        EXPECT_EQ(d.height, r.height) << r.level;
        EXPECT_EQ(d.row_pitch, r.pitch) << r.level;
    }
}

TEST(TextureLayout, LinearRowsAlignToTwoHundredFiftySixBytesOrThirtyTwoBlocks) {
    // A8: 1-byte texels, rows of 256 texels; 32 rows.
    Layout a8 = Fill(10, 10, 1, 0x04900002, kHeaderNoPackedMips);
    EXPECT_EQ(a8.header.pitch, 256u / 32);
    EXPECT_EQ(a8.base, 256u * 10);  // single level without tail: height to whole blocks only
    // With the tail enabled, the 10 rows are padded to 32, so the base becomes 256 * 32.
    a8 = Fill(10, 10, 1, 0x04900002);
    EXPECT_EQ(a8.base, 256u * 32);
    // DXT5: 16-byte blocks, rows of 32 blocks = 128 texels, 32 rows of blocks.
    const Layout dxt5 = Fill(40, 40, 1, 0x1A200054);
    // 40 texels are 10 blocks, padded to 32 blocks = 128 texels, so the pitch is 128 / 32 = 4.
    EXPECT_EQ(dxt5.header.pitch, 128u / 32);
    EXPECT_EQ(dxt5.base, 32u * 16 * 32);
    XboxLevelDesc d;
    GetXboxTextureLevelDesc(dxt5.header, 0, d);
    EXPECT_EQ(d.row_pitch, 32u * 16);
}

TEST(TextureLayout, UntiledMipsFollowTheBaseAtAFullPage) {
    // Linear A8R8G8B8 64 x 64 with three levels, tail on: T = 2.
    const Layout l = Fill(64, 64, 3, 0x18280086);
    EXPECT_EQ(l.base % 4096, 0u);
    // A mip address equal to the page-aligned base size places the mips directly after the base.
    EXPECT_EQ(l.header.mip_address, l.base);
}

// Sides above 2^31 have a power-of-two size of 2^32.
TEST(TextureLayout, TailPositionsOfSidesAbove2To31) {
    EXPECT_EQ(GetXboxMipTailPosition(0x80000001u, 1, 3).x, 0x80000000u);
    EXPECT_EQ(GetXboxMipTailPosition(0x80000001u, 1, 3).y, 0u);
    EXPECT_EQ(GetXboxMipTailPosition(1, 0xFFFFFFFFu, 4).y, 0x40000000u);
    EXPECT_EQ(GetXboxMipTailPosition(1, 0xFFFFFFFFu, 1).x, 8u);
}

}  // namespace
}  // namespace xbox_texture
