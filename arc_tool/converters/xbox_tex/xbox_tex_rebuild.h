// The way back for Xbox 360 TEX textures: the info text and the (possibly edited) TGA image that
// the extraction wrote become the texture's new image data, every level rebuilt from the image,
// behind the TEX file's unchanged header. Bytes and text in, bytes out; the file layer is
// xbox_tex_converter.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The values of an xbox texture info text that the way back uses.
struct XboxTexInfoValues {
    int width = 0;                 // 0 when absent
    int height = 0;                // 0 when absent
    std::int64_t formatWord = -1;  // -1 when no known "Format=" value was read
    std::string formatName;        // "D3DFMT_..." of the format, empty when none
    std::string format;            // the format as the text names it ("DXT1", "RGBA"), empty when none
    int levelCount = 1;            // 1 when absent or 0
    // The values of the Width, Height, Mips, Format and Textype lines as written (the last of
    // each; none without the line), for the check against the texture's header.
    std::optional<std::string> widthText, heightText, mipsText, formatText, textypeText;
    std::size_t stoppedAt = 0;  // the line without "=" that ended the reading (from 1); 0: none did
    std::size_t longLine = 0;   // the first line before it longer than an info text's lines; 0: none
};

struct XboxTexInfo;
// The first value of the info text that is not what the texture's header (info) says, as
// "Width=128, but the texture is 64 wide": the header stays as it is, so the image data must be
// built for its size, format and level count, and a changed Textype would be lost. A line longer
// than an info text's lines (kInfoTextLineLimit) comes first. The Format
// value is one of the format names, one word; the Textype line must be there, and so must the
// Mips line of a texture of more than one level. Nothing when the text agrees with the header. A
// text without a Width or Height line takes the header's (which BuildXboxTexData then uses).
std::optional<std::string> XboxInfoTextFault(XboxTexInfoValues& values, const XboxTexInfo& info);

// Reads the text's "key=value" lines after a first line containing "TEX"; keys are found by
// substring ("Width", "Height", "Format", "Mips"), and the first line without "=" ends the
// reading. A text whose first line lacks "TEX" gives the defaults.
XboxTexInfoValues ParseXboxTexInfoText(std::string_view text);

struct XboxTexDataResult {
    enum class Outcome { kNotBuilt, kRefused, kBuilt };
    Outcome outcome = Outcome::kNotBuilt;
    std::string message;             // kRefused: the error line to log
    std::string warning;             // a warning line to log first, when not empty
    std::vector<std::uint8_t> data;  // kBuilt: the image data of every level
};

// Builds the image data of the texture the info values describe from the TGA bytes. A TGA of
// another size than the info text's is resampled to the info text's size (with a warning).
// tga_path and text_path only name the files in messages.
XboxTexDataResult BuildXboxTexData(const XboxTexInfoValues& values, std::span<const std::uint8_t> tga,
                                   const std::string& tga_path, const std::string& text_path);

// The TEX file with its image data replaced: its header (up to the first image offset, read at
// 40 in the RE5 layout, at 16 in the RE6/DMC4SE layout) followed by image_data. False with an
// "Error: " message when the file is too short for its own header.
bool ReplaceTexImageData(std::span<const std::uint8_t> tex, int tex_format,
                         std::span<const std::uint8_t> image_data, const std::string& tex_path,
                         std::vector<std::uint8_t>& rebuilt, std::string& message);

// What the tool's reader finds wrong with a rebuilt texture, or nothing: it refuses the header or
// finds the top level outside the data, or reads another size or format than the old texture's.
std::optional<std::string> XboxTexReadBackFault(std::span<const std::uint8_t> rebuilt, int tex_format,
                                                const XboxTexInfo& before);
