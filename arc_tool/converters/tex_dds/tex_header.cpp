/*
 * Decodes and encodes the fixed part of RE5 and RE6/DMC4SE TEX headers and their level offset
 * tables, in either byte order. The readers use ResourceBytes to check length and magic before
 * they fill a plain record. The writers size the whole header from the number of given offsets,
 * store the fixed fields and then the table. The RE6 size helpers pack and unpack the 24-bit width
 * and height value that shares one word with Mips.
 */
#include "arc_tool/converters/tex_dds/tex_header.h"

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/resource_bytes.h"

namespace {

// Largest width and height (exclusive) that the RE6 size bits hold: the height takes the bits
// from 11 up, and the width / 4 must stay below bit 11 beside it.
constexpr std::uint32_t kRe6SizeLimit = 8192;

// The caller must size out to hold at + 4 x offsets. WriteTexHeader does this through
// TexHeaderLengthRe5/Re6, so the table fills the header's tail exactly.
void PutLevelOffsets(std::vector<std::uint8_t>& out, std::size_t at, std::span<const std::uint32_t> offsets,
                     bool big_endian) {
    for (std::size_t i = 0; i < offsets.size(); ++i)
        byte_order::Store32(&out[at + 4 * i], offsets[i], big_endian);
}

}  // namespace

bool HasTexMagic(std::span<const std::uint8_t> resource, bool big_endian) {
    // The length check comes first, so a resource of fewer than 4 bytes is refused without a read.
    return resource.size() >= 4 && byte_order::Load32(resource.data(), big_endian) == kTexMagic;
}

std::uint32_t Re6Width(std::uint32_t size_bits) {
    // The low 12 bits hold width / 4. Example: size bits 0x80080 (from 512 x 256) give 0x080 =
    // 128, and 128 x 4 = 512.
    return (size_bits & 0xFFF) * 4;
}

std::uint32_t Re6Height(std::uint32_t size_bits) {
    // Bits 12-23 hold height / 2, because the height was stored times 2048 (from bit 11 up).
    // Example: 0x80080 >> 12 = 0x80 = 128, and 128 x 2 = 256.
    return ((size_bits >> 12) & 0xFFF) * 2;
}

std::uint32_t Re6SizeBits(std::uint32_t width, std::uint32_t height) {
    // Example: 512 x 256 gives 256 x 2048 + 512 / 4 = 524416 (0x80080). The mask drops any bits
    // that a height of 8192 or more would push past bit 23.
    return (height * 2048 + width / 4) & 0xFFFFFF;
}

bool Re6HeightFits(std::uint32_t height) {
    return height < kRe6SizeLimit;
}

bool Re6WidthFits(std::uint32_t width) {
    return width < kRe6SizeLimit;
}

std::optional<TexHeaderRe5> ReadTexHeaderRe5(std::span<const std::uint8_t> resource, bool big_endian) {
    const ResourceBytes bytes(resource, big_endian);
    // The check runs before any field is read, so every offset below 40 used by the reads that
    // follow lies inside the resource.
    if (!bytes.Has(0, kTexHeaderRe5FixedSize) || bytes.U32(0) != kTexMagic) return std::nullopt;
    TexHeaderRe5 header;
    header.Uint1 = bytes.U32(4);
    header.Mips = bytes.U8(8);
    header.Byte1 = bytes.U8(9);
    header.Byte2 = bytes.U8(10);
    header.Byte3 = bytes.U8(11);
    header.Width = bytes.U16(12);
    header.Height = bytes.U16(14);
    header.Uint2 = bytes.U32(16);
    header.Textype = bytes.U32(20);
    header.Float1 = bytes.U32(24);
    header.Float2 = bytes.U32(28);
    header.Float3 = bytes.U32(32);
    header.Uint3 = bytes.U32(36);
    return header;
}

std::optional<TexHeaderRe6> ReadTexHeaderRe6(std::span<const std::uint8_t> resource, bool big_endian) {
    const ResourceBytes bytes(resource, big_endian);
    if (!bytes.Has(0, kTexHeaderRe6FixedSize) || bytes.U32(0) != kTexMagic) return std::nullopt;
    TexHeaderRe6 header;
    header.Uint1 = bytes.U32(4);
    // Mips and the size bits share one u32, so they are split after the whole word is read in file
    // order, not byte by byte.
    const std::uint32_t size_word = bytes.U32(8);
    header.Mips = static_cast<std::uint8_t>(size_word);
    header.SizeBits = size_word >> 8;
    // The four single bytes travel as one group, which a big-endian file holds reversed.
    const std::uint32_t bytes_word = bytes.U32(12);
    header.Byte1 = static_cast<std::uint8_t>(bytes_word);
    header.Textype = static_cast<std::uint8_t>(bytes_word >> 8);
    header.Byte2 = static_cast<std::uint8_t>(bytes_word >> 16);
    header.Byte3 = static_cast<std::uint8_t>(bytes_word >> 24);
    return header;
}

std::optional<std::uint32_t> ReadTexLevelOffset(std::span<const std::uint8_t> resource, TexLayout layout,
                                                std::size_t level, bool big_endian) {
    const ResourceBytes bytes(resource, big_endian);
    // The table starts right after the fixed part, so the layout only chooses that start. DMC4SE,
    // like any value other than RE5, takes the RE6 start.
    const std::uint64_t table = layout == kTexLayoutRe5 ? kTexHeaderRe5FixedSize : kTexHeaderRe6FixedSize;
    // This is computed in 64 bits so that a huge level cannot wrap the offset back inside the
    // resource before the bounds check.
    const std::uint64_t at = table + 4 * std::uint64_t{level};
    if (!bytes.Has(at, 4)) return std::nullopt;
    return bytes.U32(static_cast<std::size_t>(at));
}

std::vector<std::uint8_t> WriteTexHeader(const TexHeaderRe5& header,
                                         std::span<const std::uint32_t> level_offsets, bool big_endian) {
    std::vector<std::uint8_t> out(TexHeaderLengthRe5(level_offsets.size()));
    byte_order::Store32(&out[0], kTexMagic, big_endian);
    byte_order::Store32(&out[4], header.Uint1, big_endian);
    out[8] = header.Mips;
    out[9] = header.Byte1;
    out[10] = header.Byte2;
    out[11] = header.Byte3;
    byte_order::Store16(&out[12], header.Width, big_endian);
    byte_order::Store16(&out[14], header.Height, big_endian);
    byte_order::Store32(&out[16], header.Uint2, big_endian);
    byte_order::Store32(&out[20], header.Textype, big_endian);
    byte_order::Store32(&out[24], header.Float1, big_endian);
    byte_order::Store32(&out[28], header.Float2, big_endian);
    byte_order::Store32(&out[32], header.Float3, big_endian);
    byte_order::Store32(&out[36], header.Uint3, big_endian);
    PutLevelOffsets(out, kTexHeaderRe5FixedSize, level_offsets, big_endian);
    return out;
}

std::vector<std::uint8_t> WriteTexHeader(const TexHeaderRe6& header,
                                         std::span<const std::uint32_t> level_offsets, bool big_endian) {
    std::vector<std::uint8_t> out(TexHeaderLengthRe6(level_offsets.size()));
    byte_order::Store32(&out[0], kTexMagic, big_endian);
    byte_order::Store32(&out[4], header.Uint1, big_endian);
    // This repacks the word that ReadTexHeaderRe6 splits, with SizeBits above bit 8 and Mips in
    // the low byte. SizeBits must fit in 24 bits (Re6SizeBits masks it), or the shift loses its
    // top bits.
    byte_order::Store32(&out[8], (header.SizeBits << 8) | header.Mips, big_endian);
    const std::uint32_t bytes_word = std::uint32_t{header.Byte1} | (std::uint32_t{header.Textype} << 8) |
                                     (std::uint32_t{header.Byte2} << 16) |
                                     (std::uint32_t{header.Byte3} << 24);
    byte_order::Store32(&out[12], bytes_word, big_endian);
    PutLevelOffsets(out, kTexHeaderRe6FixedSize, level_offsets, big_endian);
    return out;
}
