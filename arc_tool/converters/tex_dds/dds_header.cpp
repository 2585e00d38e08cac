/*
 * Builds the 128-byte DDS header, magic included, from a fixed template per kind plus the
 * texture's width, height and level count, and reads back the few fields that DdsKindOfHeader and
 * the way back to a texture use. Every 32-bit field goes through byte_order's little-endian store
 * or load; the offsets below count the magic, so they run 4 bytes past the header's own field
 * offsets.
 */
#include "arc_tool/converters/tex_dds/dds_header.h"

#include <algorithm>
#include <cstring>

#include "arc_tool/byte_order.h"

namespace {

// DDS header offsets (counting the 4-byte magic).
constexpr std::size_t kSizeAt = 4;
constexpr std::size_t kFlagsAt = 8;
constexpr std::size_t kHeightAt = 12;
constexpr std::size_t kWidthAt = 16;
constexpr std::size_t kPitchAt = 20;
constexpr std::size_t kMipmapCountAt = 28;
constexpr std::size_t kPixelFormatSizeAt = 76;
constexpr std::size_t kPixelFormatFlagsAt = 80;
constexpr std::size_t kFourCcAt = 84;
constexpr std::size_t kRgbBitCountAt = 88;
constexpr std::size_t kRedMaskAt = 92;
constexpr std::size_t kGreenMaskAt = 96;
constexpr std::size_t kBlueMaskAt = 100;
constexpr std::size_t kAlphaMaskAt = 104;
constexpr std::size_t kCapsAt = 108;

// The fixed fields of one template; every field not named here is 0.
struct DdsTemplate {
    // flags, pixelFormatFlags and caps are written as they stand; rgbBitCount is kept as four raw
    // bytes copied unchanged, so RGBA's {32, 0, 0, 0} is 32 stored little-endian.
    std::uint32_t flags;
    std::uint32_t pixelFormatFlags;
    const char* fourCc;  // 4 characters, or null for none
    std::array<std::uint8_t, 4> rgbBitCount;
    std::uint32_t redMask, greenMask, blueMask, alphaMask;
    std::uint32_t caps;
};

constexpr DdsTemplate kAti1Template{0xA1007, 4, "ATI1", {0, 0, 0, 0}, 0, 0, 0, 0, 0x401008};
// The ATI2 template carries the four bytes "A2XY" in its RGB bit count field.
constexpr DdsTemplate kAti2Template{0xA1007, 0x80000004, "ATI2", {'A', '2', 'X', 'Y'}, 0, 0, 0, 0, 0x401008};
constexpr DdsTemplate kDxt5Template{0x21007, 4, "DXT5", {0, 0, 0, 0}, 0, 0, 0, 0, 0x401008};
constexpr DdsTemplate kDxt1Template{0x21007, 4, "DXT1", {0, 0, 0, 0}, 0, 0, 0, 0, 0x1000};
constexpr DdsTemplate kDxt3Template{0x21007, 4, "DXT3", {0, 0, 0, 0}, 0, 0, 0, 0, 0x1000};
constexpr DdsTemplate kRgbaTemplate{0x100F, 0x41, nullptr,    {32, 0, 0, 0}, 0xFF0000,
                                    0xFF00, 0xFF, 0xFF000000, 0x1000};

// kRgba and every other value, kUnknown included, take the RGBA template.
const DdsTemplate& TemplateOf(DdsKind kind) {
    switch (kind) {
        case DdsKind::kAti1:
            return kAti1Template;
        case DdsKind::kAti2:
            return kAti2Template;
        case DdsKind::kDxt5:
            return kDxt5Template;
        case DdsKind::kDxt1:
            return kDxt1Template;
        case DdsKind::kDxt3:
            return kDxt3Template;
        default:
            return kRgbaTemplate;
    }
}

void Put(std::array<std::uint8_t, kDdsHeaderSize>& header, std::size_t at, std::uint32_t value) {
    byte_order::StoreLe32(&header[at], value);
}

}  // namespace

// The ATI2 name differs from its FourCC; it is the text that the info text's DDSFormat line holds.
std::string_view DdsKindName(DdsKind kind) {
    switch (kind) {
        case DdsKind::kRgba:
            return "RGBA";
        case DdsKind::kDxt1:
            return "DXT1";
        case DdsKind::kDxt3:
            return "DXT3";
        case DdsKind::kDxt5:
            return "DXT5";
        case DdsKind::kAti1:
            return "ATI1";
        case DdsKind::kAti2:
            return "3Dc/ATI2";
        default:
            return "Unknown";
    }
}

std::uint32_t DdsPitchOrLinearSize(DdsKind kind, std::uint32_t width, std::uint32_t height) {
    // Widths and heights are rounded up to whole 4 x 4 blocks in 64 bits, so width + 3 cannot
    // wrap: a 5 x 3 DXT1 image takes 2 x 1 blocks, 16 bytes.
    const std::uint64_t blocks = ((std::uint64_t{width} + 3) / 4) * ((std::uint64_t{height} + 3) / 4);
    switch (kind) {
        case DdsKind::kRgba:
            // For RGBA the value is one row at 32 bits a texel: 5 texels give (160 + 7) / 8 = 20
            // bytes.
            return static_cast<std::uint32_t>((std::uint64_t{width} * 32 + 7) / 8);
        case DdsKind::kDxt1:
        case DdsKind::kAti1:
            return static_cast<std::uint32_t>(blocks * 8);
        default:
            return static_cast<std::uint32_t>(blocks * 16);
    }
}

std::array<std::uint8_t, kDdsHeaderSize> MakeDdsHeader(DdsKind kind, std::uint32_t width,
                                                       std::uint32_t height, std::uint32_t mipmap_count) {
    const DdsTemplate& form = TemplateOf(kind);
    // The header starts zero-filled, so depth, the reserved words and every field the template
    // leaves out stay 0.
    std::array<std::uint8_t, kDdsHeaderSize> header{};
    std::memcpy(header.data(), "DDS ", 4);
    Put(header, kSizeAt, 124);
    Put(header, kFlagsAt, form.flags);
    Put(header, kHeightAt, height);
    Put(header, kWidthAt, width);
    Put(header, kPitchAt, DdsPitchOrLinearSize(kind, width, height));
    Put(header, kMipmapCountAt, mipmap_count);
    Put(header, kPixelFormatSizeAt, 32);
    Put(header, kPixelFormatFlagsAt, form.pixelFormatFlags);
    // With no FourCC, as for RGBA, those four bytes stay zero, which DdsKindOfHeader requires of
    // RGBA.
    if (form.fourCc != nullptr) std::memcpy(&header[kFourCcAt], form.fourCc, 4);
    std::copy(form.rgbBitCount.begin(), form.rgbBitCount.end(), header.begin() + kRgbBitCountAt);
    Put(header, kRedMaskAt, form.redMask);
    Put(header, kGreenMaskAt, form.greenMask);
    Put(header, kBlueMaskAt, form.blueMask);
    Put(header, kAlphaMaskAt, form.alphaMask);
    Put(header, kCapsAt, form.caps);
    return header;
}

DdsReadError ReadDdsHeader(std::span<const std::uint8_t> dds, DdsHeaderFields& fields) {
    // The length is checked before any field is read, so every read below stays inside the 128
    // bytes.
    if (dds.size() < kDdsHeaderSize) return DdsReadError::kTooShort;
    if (std::memcmp(dds.data(), "DDS ", 4) != 0) return DdsReadError::kNoMagic;
    fields.height = byte_order::LoadLe32(&dds[kHeightAt]);
    fields.width = byte_order::LoadLe32(&dds[kWidthAt]);
    fields.mipmapCount = byte_order::LoadLe32(&dds[kMipmapCountAt]);
    std::memcpy(fields.fourCc.data(), &dds[kFourCcAt], 4);
    fields.rgbBitCount = byte_order::LoadLe32(&dds[kRgbBitCountAt]);
    fields.redMask = byte_order::LoadLe32(&dds[kRedMaskAt]);
    fields.greenMask = byte_order::LoadLe32(&dds[kGreenMaskAt]);
    fields.blueMask = byte_order::LoadLe32(&dds[kBlueMaskAt]);
    // DX10 is tested after the fields are filled, so a caller still has them along with
    // kExtendedHeader.
    if (FourCcIs(fields, "DX10")) return DdsReadError::kExtendedHeader;
    return DdsReadError::kNone;
}

bool FourCcIs(const DdsHeaderFields& fields, std::string_view code) {
    // A code of any other length never matches; std::equal then reads exactly four bytes of
    // fourCc.
    return code.size() == 4 && std::equal(code.begin(), code.end(), fields.fourCc.begin());
}
