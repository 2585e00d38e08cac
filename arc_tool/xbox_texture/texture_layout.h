// Where the levels of an Xbox 360 texture lie in memory: the texture header, the level
// descriptions, the level offsets and the packed mip tail.
//
// Only two-dimensional textures of one slice are laid out; the border flag is carried in the
// header but border textures, volumes and arrays are not built.
#pragma once

#include <cstdint>

namespace xbox_texture {

// Flags of FillXboxTextureHeader (and of TileXboxTextureLevel).
inline constexpr std::uint32_t kHeaderNoPackedMips = 1;
inline constexpr std::uint32_t kHeaderBorder = 2;

// A mip offset of this value places the mip levels right after level 0.
inline constexpr std::uint32_t kMipsAfterBase = 0xFFFFFFFFu;

// Flags of a level description.
inline constexpr std::uint32_t kLevelTiled = 1;
inline constexpr std::uint32_t kLevelPacked = 2;
inline constexpr std::uint32_t kLevelBorder = 8;

// The in-memory texture header; never written to a file.
struct XboxTextureHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 1;
    std::uint32_t level_count = 1;
    std::uint32_t format = 0;  // format word
    std::uint32_t usage = 0;
    bool packed_mips = true;
    bool border = false;
    std::int32_t exponent_bias = 0;
    std::uint32_t base_address = 0;  // of level 0
    std::uint32_t mip_address = 0;   // of level 1
    std::uint32_t pitch = 0;         // aligned width of level 0 in units of 32 texels
};

struct XboxLevelDesc {
    std::uint32_t width = 0;  // texels
    std::uint32_t height = 0;
    std::uint32_t depth = 1;
    std::uint32_t format = 0;     // format word
    std::uint32_t row_pitch = 0;  // bytes from one row of blocks to the next
    std::uint64_t slice_size = 0;
    std::uint32_t bits_per_texel = 0;
    std::uint32_t width_in_blocks = 0;
    std::uint32_t height_in_blocks = 0;
    std::uint32_t depth_in_blocks = 1;
    std::uint32_t bytes_per_block = 0;
    std::uint32_t flags = 0;  // kLevelTiled, kLevelPacked, kLevelBorder
};

// Fills the header of a width x height texture and gives base size + mip size.
// A level count of 0 means the full chain; a pitch of 0 the computed one; flags as above.
std::uint64_t FillXboxTextureHeader(std::uint32_t width, std::uint32_t height, std::uint32_t level_count,
                                    std::uint32_t usage, std::uint32_t format, std::int32_t exponent_bias,
                                    std::uint32_t flags, std::uint32_t base_offset, std::uint32_t mip_offset,
                                    std::uint32_t pitch, XboxTextureHeader& header, std::uint64_t& base_size,
                                    std::uint64_t& mip_size);

void GetXboxTextureLevelDesc(const XboxTextureHeader& header, std::uint32_t level, XboxLevelDesc& desc);

// Byte offset of a level: level 0 from the start of the base data, other levels from the start
// of the mip data (the caller adds the base size when the mip size is not 0). When level 0 is
// itself packed into the tail, every offset is measured from the start of the base data.
std::uint64_t GetXboxMipLevelOffset(const XboxTextureHeader& header, std::uint32_t array_index,
                                    std::uint32_t level);

// The first level that shares the packed mip tail.
std::uint32_t GetPackedMipTailBaseLevel(std::uint32_t width, std::uint32_t height, bool border);

// Position of a packed level inside the tail surface, in texels.
struct TailPosition {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};
// The tail position of level (at or above the tail base level) of a texture whose level 0 is
// width x height texels.
TailPosition GetXboxMipTailPosition(std::uint32_t width, std::uint32_t height, std::uint32_t level);

// The smallest power of two not below x (1 for 0).
constexpr std::uint64_t NextPowerOfTwo(std::uint64_t x) {
    std::uint64_t p = 1;
    while (p < x) p <<= 1;
    return p;
}
constexpr std::uint32_t Log2Floor(std::uint64_t x) {
    std::uint32_t n = 0;
    while (x > 1) {
        x >>= 1;
        ++n;
    }
    return n;
}
constexpr std::uint64_t AlignUp(std::uint64_t x, std::uint64_t a) {
    return (x + a - 1) / a * a;
}

}  // namespace xbox_texture
