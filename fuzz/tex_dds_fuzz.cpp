// Any bytes as a TEX resource of each layout and byte order, and as a texture info text and a DDS
// image (the first two bytes give the text's length, the text follows, the DDS is the rest). A
// converted texture must come back from its own DDS and info text, whose format is the texture's
// type. A texture built from a DDS and a text that the way back takes reads back as the header
// fields, size and levels it was built with, its levels within its data; converted again, it gives
// the DDS's image data and an info text that says what the text said (text_forms.h): every field
// that the text decides, read as the reader finds keys, with the same bits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/converters/tex_dds/dds_format_check.h"
#include "arc_tool/converters/tex_dds/tex_dds_conversion.h"
#include "arc_tool/converters/tex_dds/tex_info_text.h"
#include "fuzz/text_forms.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void TexBackFromDds(const TexToDdsResult& converted, int layout, bool big_endian) {
    const std::vector<std::uint8_t> dds = converted.Dds();
    if (layout == kTexLayoutRe5) {
        TexHeaderRe5 header;
        Check(ParseTexInfoText(converted.infoText, layout, &header, nullptr));
        Check(!CheckDdsFitsTexture(dds, DdsKindOfRe5Type(header.Textype), "f.dds", "f.tex"));
        Check(!TexInfoTextFault(converted.infoText, layout));
        const DdsToTexResult back = BuildTexRe5FromDds(header, dds, big_endian, "f.dds", "f.tex");
        Check(!back.ok || back.Tex().size() >= dds.size() - kDdsHeaderSize);
        Check(!back.ok || !TexReadBackFault(back, layout, big_endian));
    } else {
        TexHeaderRe6 header;
        Check(ParseTexInfoText(converted.infoText, layout, nullptr, &header));
        Check(!CheckDdsFitsTexture(dds, DdsKindOfRe6Type(header.Textype, static_cast<TexLayout>(layout)),
                                   "f.dds", "f.tex"));
        Check(!TexInfoTextFault(converted.infoText, layout));
        const DdsToTexResult back = BuildTexRe6FromDds(header, dds, big_endian, "f.dds", "f.tex");
        Check(!back.ok || back.Tex().size() >= dds.size() - kDdsHeaderSize);
        Check(!back.ok || !TexReadBackFault(back, layout, big_endian));
    }
}

// The fields that an info text decides, as the reader finds them: the first name in this order
// that a line's key holds; each with its width in bits (0: a float, compared by its bits).
struct InfoKey {
    const char* name;
    unsigned bits;
};
constexpr InfoKey kRe5Keys[] = {{"Texversion", 99}, {"Width", 99}, {"Height", 99}, {"Textype", 32},
                                {"Mips", 99},       {"Byte1", 8},  {"Byte2", 8},   {"Byte3", 8},
                                {"Float1", 0},      {"Float2", 0}, {"Float3", 0},  {"Uint1", 32},
                                {"Uint2", 32},      {"Uint3", 32}};
constexpr InfoKey kRe6Keys[] = {{"Texversion", 99}, {"Width", 99}, {"Height", 99},
                                {"Mips", 99},       {"Uint1", 32}, {"Byte1", 8},
                                {"Byte2", 8},       {"Byte3", 8},  {"Textype", 8}};

// The value lines of an info text by the field their key names (the last line of a field wins),
// from the second line to the first line without "=".
template <std::size_t N>
std::map<std::string, std::string_view> InfoFields(std::string_view text, const InfoKey (&keys)[N]) {
    std::map<std::string, std::string_view> fields;
    const std::vector<std::string_view> lines = text_forms::Lines(text);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t equals = lines[i].find('=');
        if (equals == std::string_view::npos) break;
        const std::string_view key = lines[i].substr(0, equals);
        for (const InfoKey& field : keys) {
            if (key.find(field.name) == std::string_view::npos) continue;
            fields[field.name] = lines[i].substr(equals + 1);
            break;
        }
    }
    return fields;
}

template <std::size_t N>
void CheckInfoSays(std::string_view given_text, std::string_view written_text, const InfoKey (&keys)[N]) {
    const auto given = InfoFields(text_forms::WithoutMark(given_text), keys);
    const auto written = InfoFields(written_text, keys);
    for (const InfoKey& field : keys) {
        if (field.bits == 99) continue;  // the version, and what the DDS decides
        const auto g = given.find(field.name), w = written.find(field.name);
        if (g == given.end() || w == written.end()) text_forms::Differs();
        const bool same = field.bits == 0 ? text_forms::SameFloat(g->second, w->second)
                                          : text_forms::SameBits(g->second, w->second, field.bits);
        if (!same) text_forms::Differs();
    }
}

// The texture built from a DDS and an info text that the way back took, converted again.
void CheckBuiltSays(const DdsToTexResult& built, std::span<const std::uint8_t> dds, std::string_view text,
                    int layout, bool big_endian) {
    if (!built.ok) return;
    Check(!TexReadBackFault(built, layout, big_endian));
    const std::vector<std::uint8_t> tex = built.Tex();
    const TexToDdsResult again = ConvertTexBytesToDds(tex, big_endian, layout, "f");
    Check(again.outcome == TexToDdsResult::Outcome::kConverted);
    Check(
        std::equal(again.levelData.begin(), again.levelData.end(), dds.begin() + kDdsHeaderSize, dds.end()));
    if (layout == kTexLayoutRe5) {
        CheckInfoSays(text, again.infoText, kRe5Keys);
    } else {
        CheckInfoSays(text, again.infoText, kRe6Keys);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (int layout : {kTexLayoutRe5, kTexLayoutRe6, kTexLayoutDmc4se}) {
        for (bool big_endian : {false, true}) {
            const TexToDdsResult converted = ConvertTexBytesToDds(bytes, big_endian, layout, "f");
            if (converted.outcome != TexToDdsResult::Outcome::kConverted) continue;
            Check(converted.levelData.size() <= size);
            TexBackFromDds(converted, layout, big_endian);
        }
    }
    // The text and the DDS, as the way back takes them: the info text first, then the DDS's format
    // against the texture's type.
    if (size < 2) return 0;
    const std::size_t text_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), text_size);
    const std::span<const std::uint8_t> dds = bytes.subspan(2 + text_size);
    for (bool big_endian : {false, true}) {
        TexHeaderRe5 re5;
        if (ParseTexInfoText(text, kTexLayoutRe5, &re5, nullptr) && !TexInfoTextFault(text, kTexLayoutRe5) &&
            DdsKindOfRe5Type(re5.Textype) != DdsKind::kUnknown &&
            !CheckDdsFitsTexture(dds, DdsKindOfRe5Type(re5.Textype), "f.dds", "f.tex")) {
            CheckBuiltSays(BuildTexRe5FromDds(re5, dds, big_endian, "f.dds", "f.tex"), dds, text,
                           kTexLayoutRe5, big_endian);
        }
        for (int layout : {kTexLayoutRe6, kTexLayoutDmc4se}) {
            TexHeaderRe6 re6;
            if (!ParseTexInfoText(text, layout, nullptr, &re6) || TexInfoTextFault(text, layout)) continue;
            const DdsKind kind = DdsKindOfRe6Type(re6.Textype, static_cast<TexLayout>(layout));
            if (kind == DdsKind::kUnknown || CheckDdsFitsTexture(dds, kind, "f.dds", "f.tex")) continue;
            CheckBuiltSays(BuildTexRe6FromDds(re6, dds, big_endian, "f.dds", "f.tex"), dds, text, layout,
                           big_endian);
        }
    }
    CheckDdsFitsTexture(dds, DdsKind::kDxt1, "f.dds", "f.tex");
    return 0;
}
