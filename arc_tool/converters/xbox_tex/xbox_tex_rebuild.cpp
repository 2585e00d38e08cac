#include "arc_tool/converters/xbox_tex/xbox_tex_rebuild.h"

#include <algorithm>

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

constexpr FormatValue kFormatValues[] = {
    {"DXT1", "D3DFMT_DXT1", 0x1A200152},     {"DXT5A", "D3DFMT_DXT5A", 0x1A20017B},
    {"DXT5", "D3DFMT_DXT5", 0x1A200154},     {"CTX1", "D3DFMT_CTX1", 0x1A20017C},
    {"RGBA", "D3DFMT_A8R8G8B8", 0x18280186},
};

bool Has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

XboxTexInfoValues ParseXboxTexInfoText(std::string_view text) {
    XboxTexInfoValues values;
    std::string_view line;
    if (!NextInfoTextLine(text, line) || !Has(line, "TEX")) return values;
    while (NextInfoTextLine(text, line) && Has(line, "=")) {
        const std::size_t equals = line.find('=');
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (Has(key, "Width")) {
            values.width = ParseDecimal(value);
            values.widthText = value;
        } else if (Has(key, "Height")) {
            values.height = ParseDecimal(value);
            values.heightText = value;
        } else if (Has(key, "Format")) {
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
            if (values.levelCount == 0) values.levelCount = 1;
            values.mipsText = value;
        }
    }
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
    if (status == kStatusInvalidArg &&
        std::uint64_t{texture.loadedWidth} * texture.loadedHeight > kMaxImageTexels) {
        result.outcome = XboxTexDataResult::Outcome::kRefused;
        result.message = FormattedText("Error: %s is %ux%u texels, more than this program can convert.\n",
                                       tga_path.c_str(), texture.loadedWidth, texture.loadedHeight);
        return result;
    }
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
    if (status == kStatusInvalidArg) {
        result.outcome = XboxTexDataResult::Outcome::kRefused;
        result.message =
            FormattedText("Error: %s asks for a texture of %ix%i texels, more than this program can build.\n",
                          text_path.c_str(), texture.width, texture.height);
        return result;
    }
    if (texture.loadedWidth != static_cast<std::uint32_t>(texture.width) ||
        texture.loadedHeight != static_cast<std::uint32_t>(texture.height)) {
        result.warning = FormattedText(
            "Warning: %s is %ux%u texels, not the %ix%i of %s; resampled to that size.\n", tga_path.c_str(),
            texture.loadedWidth, texture.loadedHeight, texture.width, texture.height, text_path.c_str());
    }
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
    const std::size_t at = tex_format == kTexLayoutRe5 ? kTexHeaderRe5FixedSize : kTexHeaderRe6FixedSize;
    const std::size_t header_end = at + 4;
    const std::uint64_t first_image_offset =
        tex.size() >= header_end ? byte_order::LoadBe32(tex.data() + at) : 0;
    if (tex.size() < header_end || first_image_offset < header_end || first_image_offset > tex.size()) {
        message =
            FormattedText("Error: %s is too short for its TEX header; left unchanged.\n", tex_path.c_str());
        return false;
    }
    const auto header = tex.first(static_cast<std::size_t>(first_image_offset));
    rebuilt.assign(header.begin(), header.end());
    rebuilt.insert(rebuilt.end(), image_data.begin(), image_data.end());
    return true;
}

std::optional<std::string> XboxInfoTextFault(XboxTexInfoValues& values, const XboxTexInfo& info) {
    // A number as the reader takes it; the whole value must be one.
    const auto number = [](const std::string& text, const char* key) -> std::optional<std::string> {
        std::uint64_t bits = 0;
        const NumberFault fault = ReadWholeNumber(text, NumberBase::kDecimal, kBitsOf32, bits);
        if (fault == NumberFault::kNone) return std::nullopt;
        return FormattedText("%s=%s %s", key, QuotedExcerpt(text).c_str(),
                             NumberFaultText(fault, kBitsOf32).c_str());
    };
    for (const auto& [text, key] :
         {std::pair{&values.widthText, "Width"}, std::pair{&values.heightText, "Height"},
          std::pair{&values.mipsText, "Mips"}}) {
        if (text->empty()) continue;
        if (auto fault = number(*text, key)) return fault;
    }
    // Without a size the texture's own is taken (never the image's, which the header would not
    // describe).
    if (values.widthText.empty()) values.width = info.width;
    if (values.heightText.empty()) values.height = info.height;
    if (values.width != info.width) {
        return FormattedText("Width=%i, but the texture is %u wide", values.width,
                             static_cast<unsigned>(info.width));
    }
    if (values.height != info.height) {
        return FormattedText("Height=%i, but the texture is %u high", values.height,
                             static_cast<unsigned>(info.height));
    }
    const std::string_view format = XboxTexFormatName(info.format);
    if (values.format != format) {
        return FormattedText("Format=%s, but the texture is %.*s", values.format.c_str(),
                             static_cast<int>(format.size()), format.data());
    }
    const int levels = std::max<int>(1, info.levelCount);
    if (values.levelCount != levels) {
        return FormattedText("Mips=%i, but the texture has %i level%s", values.levelCount, levels,
                             levels == 1 ? "" : "s");
    }
    return std::nullopt;
}

std::optional<std::string> XboxTexReadBackFault(std::span<const std::uint8_t> rebuilt, int tex_format,
                                                const XboxTexInfo& before) {
    XboxTexInfo info;
    std::string message;
    if (!ReadXboxTexInfo(info, rebuilt, tex_format, "rebuilt", message)) {
        return MessageAsCause(message, "it is no texture");
    }
    if (info.width != before.width || info.height != before.height || info.format != before.format ||
        info.levelCount != before.levelCount) {
        return std::string("its header reads back as another texture");
    }
    return std::nullopt;
}
