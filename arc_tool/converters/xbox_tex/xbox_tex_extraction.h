// Xbox 360 TEX textures (big-endian, image data tiled) to a 32-bit TGA image of the top level and
// the xbox texture info text. Bytes in, bytes and text out; the file layer is
// xbox_tex_converter.cpp.
//
// Converted: DXT1, DXT5, DXT5A, CTX1 and A8R8G8B8 textures of the RE5 and RE6/DMC4SE header
// layouts, of any size the header can hold (block formats of sizes that are not a multiple of 4
// included). Only the top level is converted; the way back rebuilds the others from it. Not
// converted: R32F textures (RE6 type 0x0E) and unknown types, which are refused with a message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the header says of the top level, and how its data is laid out once untiled.
struct XboxTexInfo {
    std::uint8_t texType = 0;  // the header's type byte
    std::uint8_t levelCount = 0;
    std::uint32_t firstImageOffset = 0;
    std::uint32_t secondImageOffset = 0;  // when levelCount is 2 or more
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t format = 0;         // Xbox 360 format word, linear form
    std::uint32_t rowPitch = 0;       // of the untiled buffer
    std::uint32_t bufferSize = 0;     // of the untiled buffer
    std::uint32_t blockBytes = 0;     // of a 4 x 4 block, or of a texel (A8R8G8B8)
    std::uint32_t widthInBlocks = 0;  // whole blocks (a partial last block counts), or texels
    std::uint32_t heightInBlocks = 0;
    // Where the top level starts in its tiled surface, in blocks: (0, 0), or its place in the
    // packed mip tail when the texture is small enough for level 0 to share the tail.
    std::uint32_t tailX = 0;
    std::uint32_t tailY = 0;
    std::uint64_t topSize = 0;  // the top level's tiled bytes that the resource holds
};

// Reads the header (layout by tex_format: 0 RE5, 1 and 2 RE6/DMC4SE) and checks that the
// resource holds the top level's tiled bytes, as ParseXboxTexHeader does without copying them.
bool ReadXboxTexInfo(XboxTexInfo& info, std::span<const std::uint8_t> data, int tex_format,
                     const std::string& name, std::string& message);

// Reads the header (layout by tex_format: 0 RE5, 1 and 2 RE6/DMC4SE) and copies the top level's
// tiled bytes into image. False with an empty message for data without the big-endian TEX
// magic; false with an "Error: " message naming the resource for a damaged or unsupported one.
bool ParseXboxTexHeader(XboxTexInfo& info, std::span<const std::uint8_t> data, int tex_format,
                        const std::string& name, std::vector<std::uint8_t>& image, std::string& message);

// Replaces the tiled top level in image by its untiled rows (info.rowPitch apart,
// info.bufferSize bytes). False with a message when memory runs out.
bool UntileTexImage(const XboxTexInfo& info, std::vector<std::uint8_t>& image, const std::string& name,
                    std::string& message);

// The untiled top level as width x height pixels of the bytes blue, green, red, alpha.
bool DecodeTexImage(const XboxTexInfo& info, std::span<const std::uint8_t> image, const std::string& name,
                    std::vector<std::uint8_t>& bgra, std::string& message);

// The "Format=" value of a format word of the header's types ("DXT1", "DXT5", "DXT5A", "CTX1",
// "RGBA"), or an empty text.
std::string_view XboxTexFormatName(std::uint32_t format);

// The xbox texture info text: TEX, Width, Height, Format, Mips (only above one level), Textype.
std::string XboxTexInfoText(const XboxTexInfo& info);

struct XboxTexToTgaResult {
    enum class Outcome { kNotTexture, kRefused, kConverted };
    Outcome outcome = Outcome::kNotTexture;
    std::string message;  // kRefused: the error line to log
    std::vector<std::uint8_t> tga;
    std::string infoText;
};

// The three steps in order: the header, the untiling, the decoding into the TGA and its text.
XboxTexToTgaResult ConvertXboxTexBytesToTga(std::span<const std::uint8_t> data, int tex_format,
                                            const std::string& name);
