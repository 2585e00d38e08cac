/*
 * Turns TEX resources into DDS images and builds TEX resources back from DDS images. Going
 * forward, ConvertTexBytesToDds checks the magic and dispatches on the layout to ConvertRe5 or
 * ConvertRe6; these read the header, check the file holds the header with its offset table, map
 * the type to a DdsKind and pass to Converted, which makes the DDS header and pads smaller levels
 * stored short. Going back, BuildTexRe5FromDds and BuildTexRe6FromDds run CheckDds, the header's
 * size limits, ComputeTexLevelOffsets and CheckLevelData, in that order, before Built assembles
 * the result. TexReadBackFault then feeds the new header through the forward path and compares the
 * fields. Both result types hold spans into the input buffer, so the input must outlive them.
 */
#include "arc_tool/converters/tex_dds/tex_dds_conversion.h"

#include <algorithm>
#include <array>
#include <limits>

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/tex_dds/tex_info_text.h"

namespace {

// RE5 type numbers: the FourCC codes read as little-endian u32, and 21 for A8R8G8B8 texels.
constexpr std::uint32_t FourCcNumber(const char (&code)[5]) {
    // Byte 0 is the lowest, so "DXT1" becomes 'D' | 'X' << 8 | 'T' << 16 | '1' << 24. Each char
    // goes through uint8_t, so a char above 127 is not sign-extended.
    return std::uint32_t{static_cast<std::uint8_t>(code[0])} |
           (std::uint32_t{static_cast<std::uint8_t>(code[1])} << 8) |
           (std::uint32_t{static_cast<std::uint8_t>(code[2])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(code[3])} << 24);
}
constexpr std::uint32_t kRe5TypeDxt1 = FourCcNumber("DXT1");
constexpr std::uint32_t kRe5TypeDxt3 = FourCcNumber("DXT3");
constexpr std::uint32_t kRe5TypeDxt5 = FourCcNumber("DXT5");
constexpr std::uint32_t kRe5TypeRgba = 21;
// Pins the computed codes to the numbers RE5 headers store in Textype.
static_assert(kRe5TypeDxt1 == 827611204 && kRe5TypeDxt3 == 861165636 && kRe5TypeDxt5 == 894720068);

// RE6 type bytes 0-54 to DDS kinds; types 25 and 31 are the RE6 reading (DMC4SE below).
constexpr std::array<DdsKind, kLastKnownRe6Type + 1> kRe6Kinds = [] {
    // The array is value-initialised, so every type from 0 to 54 left unlisted keeps the
    // enumerator whose value is zero.
    std::array<DdsKind, kLastKnownRe6Type + 1> kinds{};
    for (int type : {7, 8, 9, 14, 39, 40, 45}) kinds[type] = DdsKind::kRgba;
    for (int type : {19, 20, 25, 30}) kinds[type] = DdsKind::kDxt1;
    for (int type : {21, 22}) kinds[type] = DdsKind::kDxt3;
    for (int type : {23, 24, 31, 32, 33, 35, 36, 37, 41, 42, 43, 47}) kinds[type] = DdsKind::kDxt5;
    // Type 27 is ATI2 in both layouts. DdsKindOfRe6Type overrides 25 and 31 for DMC4SE before this
    // table is consulted.
    kinds[27] = DdsKind::kAti2;
    return kinds;
}();

// The largest level count a header holds (one byte).
constexpr std::uint32_t kMaxLevels = 255;
// RE5 headers hold width and height in 16 bits.
constexpr std::uint32_t kMaxRe5Size = 0xFFFF;

// Only the refusal outcome and message are set; the DDS fields keep their defaults, so Dds()
// returns nothing.
TexToDdsResult Refused(std::string message) {
    TexToDdsResult result;
    result.outcome = TexToDdsResult::Outcome::kRefused;
    result.message = std::move(message);
    return result;
}

// ok stays false, so Tex() returns nothing and the caller logs message.
DdsToTexResult Failed(std::string message) {
    DdsToTexResult result;
    result.message = std::move(message);
    return result;
}

TexToDdsResult Converted(std::span<const std::uint8_t> resource, std::size_t header_length, DdsKind kind,
                         std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::string info_text, std::string_view name) {
    TexToDdsResult result;
    result.outcome = TexToDdsResult::Outcome::kConverted;
    result.ddsHeader = MakeDdsHeader(kind, width, height, levels);
    result.levelData = resource.subspan(header_length);
    result.infoText = std::move(info_text);
    // Small levels stored shorter than whole blocks: the DDS holds them whole, as the way back
    // takes them.
    DdsHeaderFields fields;
    // The header is read back so that TexLevelBytes measures the levels with the FourCC and bit
    // count MakeDdsHeader chose. If it cannot be read, no padding is added.
    if (ReadDdsHeader(result.ddsHeader, fields) == DdsReadError::kNone) {
        // A level count of 0 counts as one level, as CheckDds does on the way back.
        const std::uint32_t level_count = std::max<std::uint32_t>(levels, 1);
        const std::uint64_t needed = TexLevelBytes(fields, level_count);
        const std::uint64_t held = result.levelData.size();
        // Padding applies only when the top level is whole. For example, 8 x 8 DXT1 with 4 levels
        // needs 32 + 8 + 8 + 8 = 56 bytes; if 48 are held, 8 zeros are added and the warning is
        // set. If fewer than 32 are held, nothing is added, and CheckLevelData refuses the DDS
        // later.
        if (held < needed && held >= TexLevelBytes(fields, 1)) {
            result.padding = needed - held;
            result.warning = FormattedText(
                "Warning: Texture %.*s.tex holds %llu bytes of image data, but its %u levels of %ux%u take "
                "%llu in whole blocks: its DDS holds the %llu bytes missing from its smaller levels as zeros, "
                "and so does a texture packed from it, even unedited: %llu bytes longer than this one.\n",
                static_cast<int>(name.size()), name.data(), static_cast<unsigned long long>(held),
                level_count, width, height, static_cast<unsigned long long>(needed),
                static_cast<unsigned long long>(result.padding),
                static_cast<unsigned long long>(result.padding));
        }
    }
    return result;
}

std::string ShortTextureMessage(std::string_view name) {
    return FormattedText("Error: Texture %.*s.tex is shorter than its header.\n",
                         static_cast<int>(name.size()), name.data());
}

TexToDdsResult ConvertRe5(std::span<const std::uint8_t> resource, bool big_endian, std::string_view name) {
    const std::optional<TexHeaderRe5> header = ReadTexHeaderRe5(resource, big_endian);
    if (!header) return Refused(ShortTextureMessage(name));
    // The header length grows with the offset table, one entry a level, so only now, with Mips
    // read, can the second length check be made.
    const std::size_t header_length = TexHeaderLengthRe5(header->Mips);
    if (resource.size() < header_length) return Refused(ShortTextureMessage(name));
    const DdsKind kind = DdsKindOfRe5Type(header->Textype);
    if (kind == DdsKind::kUnknown) {
        return Refused(FormattedText("Unrecognized DDS format %i with %.*s.\n",
                                     static_cast<std::int32_t>(header->Textype),
                                     static_cast<int>(name.size()), name.data()));
    }
    return Converted(resource, header_length, kind, header->Width, header->Height, header->Mips,
                     WriteTexInfoTextRe5(*header), name);
}

TexToDdsResult ConvertRe6(std::span<const std::uint8_t> resource, bool big_endian, TexLayout layout,
                          std::string_view name) {
    const std::optional<TexHeaderRe6> header = ReadTexHeaderRe6(resource, big_endian);
    if (!header) return Refused(ShortTextureMessage(name));
    const std::size_t header_length = TexHeaderLengthRe6(header->Mips);
    if (resource.size() < header_length) return Refused(ShortTextureMessage(name));
    const int name_length = static_cast<int>(name.size());
    // A type beyond the table is reported as unrecognized. A type inside it that maps to no kind
    // is reported as unsupported.
    if (header->Textype > kLastKnownRe6Type) {
        return Refused(FormattedText("Unrecognized DDS format 0x%X with %.*s.tex.\n",
                                     unsigned{header->Textype}, name_length, name.data()));
    }
    const DdsKind kind = DdsKindOfRe6Type(header->Textype, layout);
    if (kind == DdsKind::kUnknown) {
        return Refused(FormattedText("Unsupported DDS format 0x%X with %.*s.tex.\n",
                                     unsigned{header->Textype}, name_length, name.data()));
    }
    // Width and height are decoded from the packed size bits, not stored on their own.
    return Converted(resource, header_length, kind, Re6Width(header->SizeBits), Re6Height(header->SizeBits),
                     header->Mips, WriteTexInfoTextRe6(*header, layout, DdsKindName(kind)), name);
}

// The DDS checks both layouts share; on success fields holds the header and levels the level count.
std::optional<std::string> CheckDds(std::span<const std::uint8_t> dds, std::string_view dds_path,
                                    DdsHeaderFields& fields, std::uint32_t& levels) {
    const int path_length = static_cast<int>(dds_path.size());
    switch (ReadDdsHeader(dds, fields)) {
        case DdsReadError::kTooShort:
            return FormattedText("Error: %.*s is shorter than a DDS header (128 bytes).\n", path_length,
                                 dds_path.data());
        case DdsReadError::kNoMagic:
            return FormattedText("Error: %.*s is not a DDS image.\n", path_length, dds_path.data());
        case DdsReadError::kExtendedHeader:
            return FormattedText(
                "Error: %.*s has a DX10 header, which is not supported. Save it with a plain DDS "
                "header.\n",
                path_length, dds_path.data());
        case DdsReadError::kNone:
            break;
    }
    // No texture holds an image without texels, whose level offsets would all fall together.
    if (fields.width == 0 || fields.height == 0) {
        return FormattedText(
            "Error: %.*s is %ux%u, an image of no texels, so it is not packed; the texture stays "
            "as it was.\n",
            path_length, dds_path.data(), fields.width, fields.height);
    }
    // A mipmap count of 0 means a single level.
    levels = std::max<std::uint32_t>(fields.mipmapCount, 1);
    // Mips is a single byte in both headers, so counts above 255 are refused before they are cast.
    if (levels > kMaxLevels) {
        return FormattedText("Error: %.*s has %u mipmaps, more than a texture holds (255).\n", path_length,
                             dds_path.data(), levels);
    }
    return std::nullopt;
}

// Level data cut short would leave the texture's last offsets pointing past its end. Checked once
// the size is known to fit a header (below 65536 a side), so that the sum cannot overflow.
std::optional<std::string> CheckLevelData(std::span<const std::uint8_t> dds, std::string_view dds_path,
                                          const DdsHeaderFields& fields, std::uint32_t levels) {
    const std::uint64_t needed = TexLevelBytes(fields, levels);
    // dds is at least kDdsHeaderSize long here, since ReadDdsHeader returned kTooShort otherwise.
    // Bytes beyond needed are allowed and copied along unchanged.
    const std::uint64_t held = dds.size() - kDdsHeaderSize;
    if (held >= needed) return std::nullopt;
    return FormattedText(
        "Error: %.*s holds %llu bytes of image data, but a %ux%u image of %u level%s takes %llu, so it is "
        "not "
        "packed; the texture stays as it was.\n",
        static_cast<int>(dds_path.size()), dds_path.data(), static_cast<unsigned long long>(held),
        fields.width, fields.height, levels, levels == 1 ? "" : "s", static_cast<unsigned long long>(needed));
}

// The texture: header with its offset table, then the DDS's level data.
DdsToTexResult Built(std::vector<std::uint8_t> header, std::span<const std::uint8_t> dds,
                     const DdsHeaderFields& fields, std::uint32_t levels) {
    DdsToTexResult result;
    result.ok = true;
    result.texHeader = std::move(header);
    // The view covers all of the DDS after its header, including any bytes past levelBytes.
    result.levelData = dds.subspan(kDdsHeaderSize);
    result.width = fields.width;
    result.height = fields.height;
    // levelBytes is kept so that TexReadBackFault can check the data cover every level.
    result.levelBytes = TexLevelBytes(fields, levels);
    return result;
}

std::vector<std::uint8_t> Joined(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
    std::vector<std::uint8_t> whole;
    whole.reserve(head.size() + tail.size());
    whole.insert(whole.end(), head.begin(), head.end());
    whole.insert(whole.end(), tail.begin(), tail.end());
    return whole;
}

// A DDS wider or higher than the texture's header holds.
std::string TooLargeDdsMessage(std::string_view dds_path, const DdsHeaderFields& fields,
                               std::string_view tex_path, const char* limits) {
    return FormattedText(
        "Error: %.*s is %ux%u, but texture %.*s holds %s so it is not packed; the texture stays as it was.\n",
        static_cast<int>(dds_path.size()), dds_path.data(), fields.width, fields.height,
        static_cast<int>(tex_path.size()), tex_path.data(), limits);
}

std::string TooLargeMessage(std::string_view tex_path) {
    return FormattedText("Error: The levels of texture %.*s do not fit 32-bit offsets.\n",
                         static_cast<int>(tex_path.size()), tex_path.data());
}

}  // namespace

std::vector<std::uint8_t> TexToDdsResult::Dds() const {
    if (outcome != Outcome::kConverted) return {};
    std::vector<std::uint8_t> dds = Joined(ddsHeader, levelData);
    // The zeros stand in for the bytes smaller levels lack, so the DDS holds every level whole.
    dds.resize(dds.size() + padding, 0);
    return dds;
}

std::vector<std::uint8_t> DdsToTexResult::Tex() const {
    if (!ok) return {};
    return Joined(texHeader, levelData);
}

DdsKind DdsKindOfRe5Type(std::uint32_t textype) {
    switch (textype) {
        case kRe5TypeDxt1:
            return DdsKind::kDxt1;
        case kRe5TypeDxt3:
            return DdsKind::kDxt3;
        case kRe5TypeDxt5:
            return DdsKind::kDxt5;
        case kRe5TypeRgba:
            return DdsKind::kRgba;
        default:
            return DdsKind::kUnknown;
    }
}

DdsKind DdsKindOfRe6Type(std::uint8_t textype, TexLayout layout) {
    // The range check comes first because textype indexes kRe6Kinds.
    if (textype > kLastKnownRe6Type) return DdsKind::kUnknown;
    if (layout == kTexLayoutDmc4se && textype == 25) return DdsKind::kAti1;
    if (layout == kTexLayoutDmc4se && textype == 31) return DdsKind::kAti2;
    return kRe6Kinds[textype];
}

TexToDdsResult ConvertTexBytesToDds(std::span<const std::uint8_t> resource, bool big_endian, int tex_format,
                                    std::string_view name) {
    // Without the magic, the default result (kNotTexture, no message) comes back and nothing is
    // logged.
    if (!HasTexMagic(resource, big_endian)) return {};
    switch (tex_format) {
        case kTexLayoutRe5:
            return ConvertRe5(resource, big_endian, name);
        case kTexLayoutRe6:
        case kTexLayoutDmc4se:
            return ConvertRe6(resource, big_endian, static_cast<TexLayout>(tex_format), name);
        default:
            // A layout other than the three known ones is also treated as not a texture.
            return {};
    }
}

namespace {

// The bytes of one level of the DDS's format: 4 x 4 blocks for the block formats (FourCC "DXT1"
// and "ATI1" with 8 bytes a block, "DXT3", "DXT5" and "ATI2" with 16), at least one; texels of
// the DDS's bits per texel (8, 16, 24 or 32; one byte otherwise) for the others.
std::uint64_t LevelBytes(const DdsHeaderFields& dds, std::uint32_t level) {
    // block_bytes left at 0 marks an uncompressed format, measured in texels.
    std::uint64_t block_bytes = 0;
    if (FourCcIs(dds, "DXT1") || FourCcIs(dds, "ATI1")) {
        block_bytes = 8;
    } else if (FourCcIs(dds, "DXT3") || FourCcIs(dds, "DXT5") || FourCcIs(dds, "ATI2")) {
        block_bytes = 16;
    }
    const std::uint32_t bits = dds.rgbBitCount;
    // For example, 24 bits gives 3 bytes a texel. Any other count, such as 12 or 0, counts as one
    // byte.
    const std::uint64_t texel_bytes = bits == 8 || bits == 16 || bits == 24 || bits == 32 ? bits / 8 : 1;
    const auto side = [level](std::uint32_t size) -> std::uint64_t {
        // Shifting a 32-bit value by 32 or more is undefined, so from level 32 on each side is
        // taken as 1.
        return level >= 32 ? 1 : std::max<std::uint64_t>(size >> level, 1);
    };
    const std::uint64_t width = side(dds.width), height = side(dds.height);
    // For example, 10 x 6 DXT5 at level 0 is (13 / 4) * (9 / 4) = 3 * 2 blocks, or 96 bytes.
    return block_bytes != 0 ? ((width + 3) / 4) * ((height + 3) / 4) * block_bytes
                            : width * height * texel_bytes;
}

}  // namespace

// The sum starts at level 0. levels 0 gives 0, so callers pass at least 1.
std::uint64_t TexLevelBytes(const DdsHeaderFields& dds, std::uint32_t levels) {
    std::uint64_t total = 0;
    for (std::uint32_t level = 0; level < levels; ++level) total += LevelBytes(dds, level);
    return total;
}

std::optional<std::vector<std::uint32_t>> ComputeTexLevelOffsets(const DdsHeaderFields& dds,
                                                                 std::uint32_t levels,
                                                                 std::uint64_t header_length) {
    std::vector<std::uint32_t> offsets;
    offsets.reserve(levels);
    std::uint64_t offset = header_length;
    for (std::uint32_t level = 0; level < levels; ++level) {
        // Each offset is checked before it is stored, so any level starting past 32 bits yields
        // nothing.
        if (offset > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        offsets.push_back(static_cast<std::uint32_t>(offset));
        offset += LevelBytes(dds, level);
    }
    return offsets;
}

DdsToTexResult BuildTexRe5FromDds(TexHeaderRe5 header, std::span<const std::uint8_t> dds, bool big_endian,
                                  std::string_view dds_path, std::string_view tex_path) {
    DdsHeaderFields fields;
    std::uint32_t levels = 0;
    // CheckDds sets fields and levels, and every later check relies on it having passed.
    if (auto message = CheckDds(dds, dds_path, fields, levels)) return Failed(std::move(*message));
    if (fields.width > kMaxRe5Size || fields.height > kMaxRe5Size) {
        return Failed(TooLargeDdsMessage(dds_path, fields, tex_path, "widths and heights up to 65535,"));
    }
    // The narrowing casts keep every value, since the check above bounds both sides by 65535, and
    // CheckDds bounds levels by 255.
    header.Width = static_cast<std::uint16_t>(fields.width);
    header.Height = static_cast<std::uint16_t>(fields.height);
    header.Mips = static_cast<std::uint8_t>(levels);
    // The offsets are computed with the new level count's header length, so the table size and the
    // offsets agree.
    const auto offsets = ComputeTexLevelOffsets(fields, levels, TexHeaderLengthRe5(levels));
    if (!offsets) return Failed(TooLargeMessage(tex_path));
    if (auto message = CheckLevelData(dds, dds_path, fields, levels)) return Failed(std::move(*message));
    // re5 keeps the header as written, so the read-back can compare it field for field.
    DdsToTexResult built = Built(WriteTexHeader(header, *offsets, big_endian), dds, fields, levels);
    built.re5 = header;
    return built;
}

DdsToTexResult BuildTexRe6FromDds(TexHeaderRe6 header, std::span<const std::uint8_t> dds, bool big_endian,
                                  std::string_view dds_path, std::string_view tex_path) {
    DdsHeaderFields fields;
    std::uint32_t levels = 0;
    if (auto message = CheckDds(dds, dds_path, fields, levels)) return Failed(std::move(*message));
    const int tex_length = static_cast<int>(tex_path.size());
    if (!Re6WidthFits(fields.width)) {
        return Failed(TooLargeDdsMessage(dds_path, fields, tex_path, "widths up to 8188, in steps of 4,"));
    }
    if (!Re6HeightFits(fields.height)) {
        return Failed(FormattedText(
            "Error: Height value is too big in texture %.*s (maximum allowed value is either 8191 "
            "or 4096)\n",
            tex_length, tex_path.data()));
    }
    // The header keeps the width in quarters and the height in halves: any other size would
    // come back as a smaller one, with the rows of this one.
    if (fields.width % 4 != 0 || fields.height % 2 != 0) {
        return Failed(FormattedText(
            "Error: %.*s is %ux%u, but texture %.*s holds widths in steps of 4 and heights in steps of 2, "
            "so it is not packed; the texture stays as it was.\n",
            static_cast<int>(dds_path.size()), dds_path.data(), fields.width, fields.height, tex_length,
            tex_path.data()));
    }
    // The packed size is set only after both sides are known to fit and to divide evenly.
    header.SizeBits = Re6SizeBits(fields.width, fields.height);
    header.Mips = static_cast<std::uint8_t>(levels);
    const auto offsets = ComputeTexLevelOffsets(fields, levels, TexHeaderLengthRe6(levels));
    if (!offsets) return Failed(TooLargeMessage(tex_path));
    if (auto message = CheckLevelData(dds, dds_path, fields, levels)) return Failed(std::move(*message));
    DdsToTexResult built = Built(WriteTexHeader(header, *offsets, big_endian), dds, fields, levels);
    built.re6 = header;
    return built;
}

std::optional<std::string> TexReadBackFault(const DdsToTexResult& built, int tex_format, bool big_endian) {
    if (!built.ok) return std::string("it was not built");
    // The header alone: the reader asks only that the data reach past the header.
    const TexToDdsResult read = ConvertTexBytesToDds(built.texHeader, big_endian, tex_format, "rebuilt");
    if (read.outcome != TexToDdsResult::Outcome::kConverted) {
        return MessageAsCause(read.message, "it is no texture");
    }
    // Width, height and levels come from the header as read back, not from the build result.
    std::uint32_t width = 0, height = 0, levels = 0;
    if (tex_format == kTexLayoutRe5) {
        const std::optional<TexHeaderRe5> header = ReadTexHeaderRe5(built.texHeader, big_endian);
        // The header read back must equal the recorded one exactly; a different field means the
        // writer and reader disagree.
        if (!header || !(*header == built.re5)) return std::string("its header reads back with other fields");
        width = header->Width, height = header->Height, levels = header->Mips;
    } else {
        const std::optional<TexHeaderRe6> header = ReadTexHeaderRe6(built.texHeader, big_endian);
        if (!header || !(*header == built.re6)) return std::string("its header reads back with other fields");
        width = Re6Width(header->SizeBits), height = Re6Height(header->SizeBits), levels = header->Mips;
    }
    if (width != built.width || height != built.height)
        return FormattedText("it reads back as %ux%u, not %ux%u", width, height, built.width, built.height);
    // Level data shorter than the bytes the levels take, or a level count of 0, is reported with
    // the count read back.
    if (built.levelData.size() < built.levelBytes || levels == 0)
        return FormattedText("its %u levels run past its data", levels);
    return std::nullopt;
}
