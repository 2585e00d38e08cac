/*
 * Turns an edited xbox texture info text and TGA image back into TEX bytes. ParseXboxTexInfoText
 * gathers the text's values. XboxInfoTextFault checks them against the old header and fills in an
 * absent Width or Height from it, so it must run before BuildXboxTexData turns the TGA into the
 * data of every level. ReplaceTexImageData puts that data behind the old header, and
 * XboxTexReadBackFault reads the result's header again to compare it with the old one.
 */
#include "arc_tool/converters/xbox_tex/xbox_tex_rebuild.h"

#include <algorithm>
#include <tuple>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/tex_dds/tex_header.h"
#include "arc_tool/converters/tex_dds/tex_info_text.h"
#include "arc_tool/converters/text_numbers.h"
#include "arc_tool/converters/xbox_tex/xbox_tex_extraction.h"
#include "arc_tool/text_bytes.h"
#include "arc_tool/texture_image/texture2d.h"

namespace {

using namespace texture_image;

// "Format=" values, tested as substrings in this order, and what each selects.
struct FormatValue {
    std::string_view contains;
    std::string_view formatName;
    std::uint32_t formatWord;
};

// DXT5A precedes DXT5 because "DXT5" is part of "DXT5A". The value DXT5A passes DXT1, matches
// DXT5A and stops; with DXT5 first it would have been taken as DXT5.
constexpr FormatValue kFormatValues[] = {
    {"DXT1", "D3DFMT_DXT1", 0x1A200152},     {"DXT5A", "D3DFMT_DXT5A", 0x1A20017B},
    {"DXT5", "D3DFMT_DXT5", 0x1A200154},     {"CTX1", "D3DFMT_CTX1", 0x1A20017C},
    {"RGBA", "D3DFMT_A8R8G8B8", 0x18280186},
};

bool Has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// " before line N, which holds no "=" and ends the reading" when such a line ended it.
std::string BeforeTheEnd(const XboxTexInfoValues& values) {
    // stoppedAt is 0 when the whole text was read, so the message then gets nothing added.
    if (values.stoppedAt == 0) return {};
    return FormattedText(" before line %u, which holds no \"=\" and ends the reading",
                         static_cast<unsigned>(values.stoppedAt));
}

}  // namespace

// A line's key is tested for Width, Height, Format, Mips and Textype in that order, and the first
// that occurs takes the line. A later line of the same key overwrites what an earlier one set.
XboxTexInfoValues ParseXboxTexInfoText(std::string_view text) {
    XboxTexInfoValues values;
    ForEachInfoLine(
        text,
        [&values](std::string_view, std::string_view key, std::string_view value) {
            if (Has(key, "Width")) {
                // The text is kept beside the number so that XboxInfoTextFault can check the whole
                // value as written, not only what ParseDecimal takes from it.
                values.width = ParseDecimal(value);
                values.widthText = value;
            } else if (Has(key, "Height")) {
                values.height = ParseDecimal(value);
                values.heightText = value;
            } else if (Has(key, "Format")) {
                // The text is kept even when no row matches; format, formatName and formatWord
                // then keep what they held.
                values.formatText = value;
                for (const FormatValue& row : kFormatValues) {
                    if (Has(value, row.contains)) {
                        values.formatName = row.formatName;
                        values.formatWord = row.formatWord;
                        values.format = row.contains;
                        break;
                    }
                }
            } else if (Has(key, "Mips")) {
                values.levelCount = ParseDecimal(value);
                // A Mips of 0 counts as one level, as an absent line does.
                if (values.levelCount == 0) values.levelCount = 1;
                values.mipsText = value;
            } else if (Has(key, "Textype")) {
                values.textypeText = value;
            }
            return true;
        },
        &values.stoppedAt, &values.longLine);
    return values;
}

XboxTexDataResult BuildXboxTexData(const XboxTexInfoValues& values, std::span<const std::uint8_t> tga,
                                   const std::string& tga_path, const std::string& text_path) {
    XboxTexDataResult result;
    CTexture2D texture;
    texture.formatName = values.formatName;
    texture.width = values.width;
    texture.height = values.height;
    texture.levelCount = values.levelCount;
    texture.isSigned = false;
    Status status = PrepareTextureImage(texture, tga);
    // An invalid-argument status means one of the two sizes is too big. The loaded TGA's texel
    // count, multiplied in 64 bits (70000 x 70000 is 4.9 billion, past 32 bits), tells whether it
    // is the TGA.
    if (status == kStatusInvalidArg &&
        std::uint64_t{texture.loadedWidth} * texture.loadedHeight > kMaxImageTexels) {
        result.outcome = XboxTexDataResult::Outcome::kRefused;
        result.message = FormattedText("Error: %s is %ux%u texels, more than this program can convert.\n",
                                       tga_path.c_str(), texture.loadedWidth, texture.loadedHeight);
        return result;
    }
    // A loaded width of 0 means the TGA was not read at all, either for lack of memory or because
    // it could not be decoded.
    if (texture.loadedWidth == 0) {
        result.outcome = XboxTexDataResult::Outcome::kRefused;
        result.message = status == kStatusOutOfMemory
                             ? FormattedText("Error: Not enough memory to read %s.\n", tga_path.c_str())
                             : FormattedText(
                                   "Error: Couldn't read the TGA image %s: it is damaged or of a kind "
                                   "that is not supported.\n",
                                   tga_path.c_str());
        return result;
    }
    if (status == kStatusFail) return result;  // a format name outside the table: nothing to build
    // The TGA loaded and fits, so the refused size is the one the info text asks for.
    if (status == kStatusInvalidArg) {
        result.outcome = XboxTexDataResult::Outcome::kRefused;
        result.message =
            FormattedText("Error: %s asks for a texture of %ix%i texels, more than this program can build.\n",
                          text_path.c_str(), texture.width, texture.height);
        return result;
    }
    // For example, a 256x256 TGA for a 128x128 text only draws a warning, and building goes on at
    // the text's size.
    if (texture.loadedWidth != static_cast<std::uint32_t>(texture.width) ||
        texture.loadedHeight != static_cast<std::uint32_t>(texture.height)) {
        result.warning = FormattedText(
            "Warning: %s is %ux%u texels, not the %ix%i of %s; resampled to that size.\n", tga_path.c_str(),
            texture.loadedWidth, texture.loadedHeight, texture.width, texture.height, text_path.c_str());
    }
    // A preparation that failed in another way skips the build and is refused below, where an
    // out-of-memory status gets its own message.
    if (Succeeded(status)) status = BuildTextureLevels(texture, result.data);
    if (!Succeeded(status)) {
        result.outcome = XboxTexDataResult::Outcome::kRefused;
        result.message =
            status == kStatusOutOfMemory
                ? FormattedText("Error: Not enough memory to rebuild the texture of %s.\n", tga_path.c_str())
                : FormattedText("Error: Couldn't build the texture levels of %s.\n", tga_path.c_str());
        return result;
    }
    result.outcome = XboxTexDataResult::Outcome::kBuilt;
    return result;
}

bool ReplaceTexImageData(std::span<const std::uint8_t> tex, int tex_format,
                         std::span<const std::uint8_t> image_data, const std::string& tex_path,
                         std::vector<std::uint8_t>& rebuilt, std::string& message) {
    // Any layout other than RE5 takes the RE6/DMC4SE fixed size. The first image offset is the
    // 4-byte big-endian word right after that size.
    const std::size_t at = tex_format == kTexLayoutRe5 ? kTexHeaderRe5FixedSize : kTexHeaderRe6FixedSize;
    const std::size_t header_end = at + 4;
    const std::uint64_t first_image_offset =
        tex.size() >= header_end ? byte_order::LoadBe32(tex.data() + at) : 0;
    // The offset must point past its own field and no further than the file's end. In the RE6
    // layout header_end is 20, so an offset of 0x80 in a 0x1000-byte file keeps 128 header bytes.
    if (tex.size() < header_end || first_image_offset < header_end || first_image_offset > tex.size()) {
        message =
            FormattedText("Error: %s is too short for its TEX header; left unchanged.\n", tex_path.c_str());
        return false;
    }
    // Everything from the first image offset on, every old level included, is dropped and replaced
    // by image_data.
    const auto header = tex.first(static_cast<std::size_t>(first_image_offset));
    rebuilt.assign(header.begin(), header.end());
    rebuilt.insert(rebuilt.end(), image_data.begin(), image_data.end());
    return true;
}

std::optional<std::string> XboxInfoTextFault(XboxTexInfoValues& values, const XboxTexInfo& info) {
    if (values.longLine != 0) return LongInfoTextLineFault(values.longLine);
    // A number as the reader takes it; the whole value must be one.
    const auto number = [](const std::string& text, const char* key,
                           NumberRange range) -> std::optional<std::string> {
        std::uint64_t bits = 0;
        const NumberFault fault = ReadWholeNumber(text, NumberBase::kDecimal, range, bits);
        if (fault == NumberFault::kNone) return std::nullopt;
        return FormattedText("%s=%s %s", key, QuotedExcerpt(text).c_str(),
                             NumberFaultText(fault, range).c_str());
    };
    // Width, Height and Mips must fit 32 bits and Textype 8 bits. An absent line is skipped here
    // and judged below.
    for (const auto& [text, key, range] : {std::tuple{&values.widthText, "Width", kBitsOf32},
                                           std::tuple{&values.heightText, "Height", kBitsOf32},
                                           std::tuple{&values.mipsText, "Mips", kBitsOf32},
                                           std::tuple{&values.textypeText, "Textype", kBitsOf8}}) {
        if (!*text) continue;
        if (auto fault = number(**text, key, range)) return fault;
    }
    // Without a size the texture's own is taken (never the image's, which the header would not
    // describe).
    if (!values.widthText) values.width = info.width;
    if (!values.heightText) values.height = info.height;
    if (values.width != info.width) {
        return FormattedText("Width=%i, but the texture is %u wide", values.width,
                             static_cast<unsigned>(info.width));
    }
    if (values.height != info.height) {
        return FormattedText("Height=%i, but the texture is %u high", values.height,
                             static_cast<unsigned>(info.height));
    }
    const std::string_view format = XboxTexFormatName(info.format);
    // The format is found as part of the value; more than its name may say another one.
    if (values.formatText && WithoutBlanksAround(*values.formatText) != values.format) {
        return FormattedText("Format=%s is not one format name (DXT1, DXT5A, DXT5, CTX1 or RGBA)",
                             QuotedExcerpt(*values.formatText).c_str());
    }
    // Without a Format line, format stays empty and so differs from the name of any known header
    // format.
    if (values.format != format) {
        return FormattedText("Format=%s, but the texture is %.*s", values.format.c_str(),
                             static_cast<int>(format.size()), format.data());
    }
    const int levels = std::max<int>(1, info.levelCount);
    // With one level, an absent Mips line passes, since levelCount then defaults to 1.
    if (!values.mipsText && levels > 1) {
        return FormattedText("it gives no Mips line%s, and the texture has %i levels",
                             BeforeTheEnd(values).c_str(), levels);
    }
    // For example, Mips=7 against an 8-level header gives "Mips=7, but the texture has 8 levels".
    if (values.levelCount != levels) {
        return FormattedText("Mips=%i, but the texture has %i level%s", values.levelCount, levels,
                             levels == 1 ? "" : "s");
    }
    // The header keeps its type: a Textype that says another one would be lost.
    if (!values.textypeText) {
        return FormattedText("it gives no Textype line%s, and the texture's type is %u",
                             BeforeTheEnd(values).c_str(), unsigned{info.texType});
    }
    std::uint64_t textype = 0;
    // The loop above already read this text without a fault, so the result goes unchecked. The
    // mask keeps the low byte for the comparison with the 8-bit type.
    ReadWholeNumber(*values.textypeText, NumberBase::kDecimal, kBitsOf8, textype);
    if ((textype & 0xFF) != info.texType) {
        return FormattedText("Textype=%s, but the texture's type is %u",
                             QuotedExcerpt(*values.textypeText).c_str(), unsigned{info.texType});
    }
    return std::nullopt;
}

std::optional<std::string> XboxTexReadBackFault(std::span<const std::uint8_t> rebuilt, int tex_format,
                                                const XboxTexInfo& before) {
    XboxTexInfo info;
    std::string message;
    // ReadXboxTexInfo also checks that the rebuilt data holds the top level's tiled bytes.
    // "rebuilt" is the name its messages give.
    if (!ReadXboxTexInfo(info, rebuilt, tex_format, "rebuilt", message)) {
        return MessageAsCause(message, "it is no texture");
    }
    // Only size, format and level count are compared; the rest of the header was copied unchanged
    // from the old file.
    if (info.width != before.width || info.height != before.height || info.format != before.format ||
        info.levelCount != before.levelCount) {
        return std::string("its header reads back as another texture");
    }
    return std::nullopt;
}
