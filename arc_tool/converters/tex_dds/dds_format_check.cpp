/*
 * Sorts a DDS header into the kinds this tool writes, describes any header's format for messages,
 * and builds the line refusing an edited DDS whose kind differs from its texture's. DdsFormatText
 * and CheckDdsFitsTexture both go through DdsKindOfHeader, so all three agree on what counts as
 * each kind.
 */
#include "arc_tool/converters/tex_dds/dds_format_check.h"

#include <algorithm>
#include <cstdint>

#include "arc_tool/converters/formatted_text.h"

namespace {

// The masks of the RGBA template that this tool writes (A8R8G8B8).
constexpr std::uint32_t kRgbaRedMask = 0xFF0000;
constexpr std::uint32_t kRgbaGreenMask = 0xFF00;
constexpr std::uint32_t kRgbaBlueMask = 0xFF;

bool HasFourCc(const DdsHeaderFields& fields) {
    return std::any_of(fields.fourCc.begin(), fields.fourCc.end(), [](char c) { return c != 0; });
}

bool IsPrintable(char c) {
    return c >= 0x20 && c < 0x7F;
}

}  // namespace

// The FourCC decides first; only a header with all four FourCC bytes zero can be RGBA, and then
// the bit count and the red, green and blue masks must match, while no alpha mask is read.
DdsKind DdsKindOfHeader(const DdsHeaderFields& fields) {
    if (FourCcIs(fields, "DXT1")) return DdsKind::kDxt1;
    if (FourCcIs(fields, "DXT3")) return DdsKind::kDxt3;
    if (FourCcIs(fields, "DXT5")) return DdsKind::kDxt5;
    if (FourCcIs(fields, "ATI1")) return DdsKind::kAti1;
    if (FourCcIs(fields, "ATI2")) return DdsKind::kAti2;
    if (!HasFourCc(fields) && fields.rgbBitCount == 32 && fields.redMask == kRgbaRedMask &&
        fields.greenMask == kRgbaGreenMask && fields.blueMask == kRgbaBlueMask) {
        return DdsKind::kRgba;
    }
    return DdsKind::kUnknown;
}

std::string DdsFormatText(const DdsHeaderFields& fields) {
    const DdsKind kind = DdsKindOfHeader(fields);
    if (kind != DdsKind::kUnknown) return std::string(DdsKindName(kind));
    if (HasFourCc(fields)) {
        if (std::all_of(fields.fourCc.begin(), fields.fourCc.end(), IsPrintable))
            return std::string(fields.fourCc.begin(), fields.fourCc.end());
        // The four bytes are put together little-endian, so FourCC bytes 'q', 0, 0, 0 print as
        // "FourCC 0x00000071"; a zero byte is not printable, so such a code takes this path.
        std::uint32_t code = 0;
        for (std::size_t i = 0; i < 4; ++i)
            code |= std::uint32_t{static_cast<std::uint8_t>(fields.fourCc[i])} << (8 * i);
        return FormattedText("FourCC 0x%08X", code);
    }
    if (fields.rgbBitCount == 32) {
        return FormattedText("32-bit with the channels in another order (red mask 0x%08X)", fields.redMask);
    }
    return FormattedText("uncompressed %u-bit", fields.rgbBitCount);
}

std::optional<std::string> CheckDdsFitsTexture(std::span<const std::uint8_t> dds, DdsKind texture_kind,
                                               std::string_view dds_path, std::string_view tex_path) {
    DdsHeaderFields fields;
    if (ReadDdsHeader(dds, fields) != DdsReadError::kNone) return std::nullopt;
    if (DdsKindOfHeader(fields) == texture_kind) return std::nullopt;
    const std::string texture_format(DdsKindName(texture_kind));
    // The paths are string_views, which need not end in a null, so they go through %.*s with their
    // length.
    return FormattedText(
        "Error: %.*s is %s, but the texture %.*s is %s: save the image as %s. The texture stays as it was.\n",
        static_cast<int>(dds_path.size()), dds_path.data(), DdsFormatText(fields).c_str(),
        static_cast<int>(tex_path.size()), tex_path.data(), texture_format.c_str(), texture_format.c_str());
}
