// The pure core of the pc/ps3/3ds texture converters: a TEX resource to a DDS image with its info
// text, and a DDS image with the header fields of an info text back to a TEX resource. Bytes in,
// bytes out; the messages a refusal logs come back in the result.
//
// Level data are copied as they are: no texel is decoded, reordered or byte-swapped. Whether a
// DDS's format matches the texture's type is the converter's check (dds_format_check.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/converters/tex_dds/dds_header.h"
#include "arc_tool/converters/tex_dds/tex_header.h"

// The DDS kind of a texture type: RE5 takes the FourCC numbers of "DXT1", "DXT3", "DXT5" and 21
// for 32-bit RGBA; RE6 and DMC4SE take the type byte and differ on types 25 and 31. kUnknown
// when the type is not converted.
DdsKind DdsKindOfRe5Type(std::uint32_t textype);
DdsKind DdsKindOfRe6Type(std::uint8_t textype, TexLayout layout);
// RE6/DMC4SE type numbers above this are unknown to the engine.
inline constexpr std::uint8_t kLastKnownRe6Type = 54;

struct TexToDdsResult {
    enum class Outcome {
        kConverted,   // dds and infoText hold the side files
        kNotTexture,  // no TEX magic, or no layout chosen: nothing to do, nothing to say
        kRefused,     // message holds the line to log
    };
    Outcome outcome = Outcome::kNotTexture;
    std::string message;
    // The DDS is its header followed by the level data, which are the resource's bytes after its
    // own header (a view of the resource, which must outlive the result), and padding zero bytes.
    // A texture whose top level is whole but whose smaller levels are stored shorter than whole
    // blocks gets the missing bytes as zeros, so that its DDS can be packed back; warning then
    // says so.
    std::array<std::uint8_t, kDdsHeaderSize> ddsHeader{};
    std::span<const std::uint8_t> levelData;
    std::uint64_t padding = 0;
    std::string warning;
    std::string infoText;

    // The whole DDS (empty unless converted).
    std::vector<std::uint8_t> Dds() const;
};

// name is the texture's name without extension, for the messages.
TexToDdsResult ConvertTexBytesToDds(std::span<const std::uint8_t> resource, bool big_endian, int tex_format,
                                    std::string_view name);

struct DdsToTexResult {
    bool ok = false;
    std::string message;  // the line to log when not ok
    // The texture is its header with the level offset table, followed by the level data, which
    // are the DDS's bytes after its header (a view of the DDS, which must outlive the result).
    std::vector<std::uint8_t> texHeader;
    std::span<const std::uint8_t> levelData;
    // What the texture must read back as: the header fields given (with the DDS's size and level
    // count in them), the DDS's size, and the bytes its levels take.
    TexHeaderRe5 re5;
    TexHeaderRe6 re6;
    std::uint32_t width = 0, height = 0;
    std::uint64_t levelBytes = 0;

    // The whole texture (empty unless ok).
    std::vector<std::uint8_t> Tex() const;
};

// The level offsets of a texture whose header (with its table) is header_length bytes long: each
// level starts where the whole previous level ends; with one offset more, where the last level
// ends. Block formats (FourCC "DXT1" and "ATI1" with
// 8 bytes a block, "DXT3", "DXT5" and "ATI2" with 16) count 4 x 4 blocks, at least one a level;
// other formats count texels, each side at least 1, at the DDS's bits per texel (8, 16, 24 or 32;
// one byte otherwise). Nothing when an offset would not fit 32 bits.
std::optional<std::vector<std::uint32_t>> ComputeTexLevelOffsets(const DdsHeaderFields& dds,
                                                                 std::uint32_t levels,
                                                                 std::uint64_t header_length);
// The bytes that levels levels of the DDS's size and format take, as ComputeTexLevelOffsets lays
// them out.
std::uint64_t TexLevelBytes(const DdsHeaderFields& dds, std::uint32_t levels);

// A texture from the info text's fields (header) and the DDS's size, level count and level data.
// dds_path and tex_path name the files in the messages. Refused: a DDS whose level data are
// shorter than its size and level count take, and one whose size the header cannot hold exactly
// (RE5: up to 65535 a side; RE6/DMC4SE: widths in steps of 4 up to 8188, heights in steps of 2
// below 8192).
DdsToTexResult BuildTexRe5FromDds(TexHeaderRe5 header, std::span<const std::uint8_t> dds, bool big_endian,
                                  std::string_view dds_path, std::string_view tex_path);
DdsToTexResult BuildTexRe6FromDds(TexHeaderRe6 header, std::span<const std::uint8_t> dds, bool big_endian,
                                  std::string_view dds_path, std::string_view tex_path);

// What the tool's reader of textures finds wrong with a texture built above, or nothing: it
// refuses the header, or reads back other fields, another size or level count than were given,
// or levels that run past the data. Only the header is read again; the level data are measured.
std::optional<std::string> TexReadBackFault(const DdsToTexResult& built, int tex_format, bool big_endian);
