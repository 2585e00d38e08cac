// Any bytes as a TEX resource of each layout and byte order, as a DDS image and as a texture info
// text. A converted texture must come back from its own DDS and info text, whose format is the
// texture's type. A texture built from a DDS reads back as the header fields, size and levels it
// was built with, its levels within its data.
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
    // The bytes as a DDS, with the other header fields of the bytes as an info text where it is
    // one, for each texture type whose format the DDS has (as the converter checks first).
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TexHeaderRe5 re5;
    TexHeaderRe6 re6;
    if (!ParseTexInfoText(text, kTexLayoutRe5, &re5, nullptr) || TexInfoTextFault(text, kTexLayoutRe5))
        re5 = {};
    if (!ParseTexInfoText(text, kTexLayoutRe6, nullptr, &re6) || TexInfoTextFault(text, kTexLayoutRe6))
        re6 = {};
    for (bool big_endian : {false, true}) {
        for (std::uint32_t type : {0x31545844u, 0x33545844u, 0x35545844u, 21u}) {  // DXT1, DXT3, DXT5, RGBA
            if (CheckDdsFitsTexture(bytes, DdsKindOfRe5Type(type), "f.dds", "f.tex")) continue;
            re5.Textype = type;
            const DdsToTexResult built = BuildTexRe5FromDds(re5, bytes, big_endian, "f.dds", "f.tex");
            Check(!built.ok || !TexReadBackFault(built, kTexLayoutRe5, big_endian));
        }
        for (int layout : {kTexLayoutRe6, kTexLayoutDmc4se}) {
            for (std::uint8_t type : {7, 19, 21, 23, 25, 27, 31}) {
                const DdsKind kind = DdsKindOfRe6Type(type, static_cast<TexLayout>(layout));
                if (CheckDdsFitsTexture(bytes, kind, "f.dds", "f.tex")) continue;
                re6.Textype = type;
                const DdsToTexResult built = BuildTexRe6FromDds(re6, bytes, big_endian, "f.dds", "f.tex");
                Check(!built.ok || !TexReadBackFault(built, layout, big_endian));
            }
        }
    }
    CheckDdsFitsTexture(bytes, DdsKind::kDxt1, "f.dds", "f.tex");
    return 0;
}
