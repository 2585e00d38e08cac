// Any bytes as an xbox TEX resource, through the header reader, the untiling and the decoding,
// in both header layouts. A texture that converts is rebuilt from its own TGA and info text, which
// agree with its header, into a texture that reads back as the same size and format.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/converters/xbox_tex/xbox_tex_extraction.h"
#include "arc_tool/converters/xbox_tex/xbox_tex_rebuild.h"

namespace {

// Rebuilding takes a resampling and a block encoding of every level: only textures small enough
// for many runs a second are rebuilt.
constexpr std::uint32_t kMaxRebuiltTexels = 64 * 64;

void CheckRebuild(std::span<const std::uint8_t> tex, int layout, const XboxTexToTgaResult& converted) {
    XboxTexInfo info;
    std::string message;
    if (!ReadXboxTexInfo(info, tex, layout, "fuzz", message)) __builtin_trap();
    if (std::uint32_t{info.width} * info.height > kMaxRebuiltTexels) return;
    XboxTexInfoValues values = ParseXboxTexInfoText(converted.infoText);
    if (XboxInfoTextFault(values, info)) __builtin_trap();
    const XboxTexDataResult built = BuildXboxTexData(values, converted.tga, "fuzz.tga", "fuzz.txt");
    if (built.outcome != XboxTexDataResult::Outcome::kBuilt) return;  // a level count the size cannot have
    std::vector<std::uint8_t> rebuilt;
    if (!ReplaceTexImageData(tex, layout, built.data, "fuzz", rebuilt, message)) return;
    if (XboxTexReadBackFault(rebuilt, layout, info)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (int layout : {0, 1}) {
        const XboxTexToTgaResult converted = ConvertXboxTexBytesToTga(bytes, layout, "fuzz");
        if (converted.outcome == XboxTexToTgaResult::Outcome::kConverted)
            CheckRebuild(bytes, layout, converted);
    }
    return 0;
}
