// Any bytes as a TEX resource of each layout and byte order, as a DDS image and as a texture info
// text. A converted texture must come back from its own DDS and info text, whose format is the
// texture's type.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "arc_tool/converters/tex_dds/dds_format_check.h"
#include "arc_tool/converters/tex_dds/tex_dds_conversion.h"
#include "arc_tool/converters/tex_dds/tex_info_text.h"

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
        const DdsToTexResult back = BuildTexRe5FromDds(header, dds, big_endian, "f.dds", "f.tex");
        Check(!back.ok || back.Tex().size() >= dds.size() - kDdsHeaderSize);
    } else {
        TexHeaderRe6 header;
        Check(ParseTexInfoText(converted.infoText, layout, nullptr, &header));
        Check(!CheckDdsFitsTexture(dds, DdsKindOfRe6Type(header.Textype, static_cast<TexLayout>(layout)),
                                   "f.dds", "f.tex"));
        const DdsToTexResult back = BuildTexRe6FromDds(header, dds, big_endian, "f.dds", "f.tex");
        Check(!back.ok || back.Tex().size() >= dds.size() - kDdsHeaderSize);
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
    BuildTexRe5FromDds({}, bytes, true, "f.dds", "f.tex");
    BuildTexRe6FromDds({}, bytes, false, "f.dds", "f.tex");
    CheckDdsFitsTexture(bytes, DdsKind::kDxt1, "f.dds", "f.tex");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TexHeaderRe5 re5;
    TexHeaderRe6 re6;
    ParseTexInfoText(text, kTexLayoutRe5, &re5, nullptr);
    ParseTexInfoText(text, kTexLayoutRe6, nullptr, &re6);
    return 0;
}
