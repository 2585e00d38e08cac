// The TGA reader against images written by hand: every image type, both origins, both row
// directions, run-length packets, palettes of every entry size, and damaged files.
#include "arc_tool/texture_image/tga_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arc_tool/texture_image/tga_writer.h"

namespace texture_image {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fields of a TGA header that the reader looks at, with an identifier, a colour map and the
// pixel data to follow it.
struct TgaFile {
    // The defaults describe a 1x1, 32-bit, uncompressed true-colour image with no colour map,
    // stored top row first.
    std::uint8_t colorMapType = 0;
    std::uint8_t imageType = 2;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapBits = 0;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::uint8_t bitsPerPixel = 32;
    std::uint8_t descriptor = 0x20;  // first row at the top
    std::string identifier;
    Bytes colorMap;
    Bytes pixels;

    // Lays out the 18-byte header in the order ReadHeader reads it, with each multi-byte field low
    // byte first. The four zero bytes after mapBits are never read by the reader. The identifier
    // length must fit in one byte.
    Bytes Build() const {
        Bytes file = {static_cast<std::uint8_t>(identifier.size()),
                      colorMapType,
                      imageType,
                      static_cast<std::uint8_t>(mapFirst),
                      static_cast<std::uint8_t>(mapFirst >> 8),
                      static_cast<std::uint8_t>(mapLength),
                      static_cast<std::uint8_t>(mapLength >> 8),
                      mapBits,
                      0,
                      0,
                      0,
                      0,
                      static_cast<std::uint8_t>(width),
                      static_cast<std::uint8_t>(width >> 8),
                      static_cast<std::uint8_t>(height),
                      static_cast<std::uint8_t>(height >> 8),
                      bitsPerPixel,
                      descriptor};
        // The identifier, colour map and pixels follow the header in the order ParseTga skips and
        // reads them. Pixel bytes go in as given, so run-length packets are spelled out by hand.
        file.insert(file.end(), identifier.begin(), identifier.end());
        file.insert(file.end(), colorMap.begin(), colorMap.end());
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    }
};

// The file to read, and the kind and bytes expected once both ParseTga and ExpandPalette have run.
struct DecodeCase {
    const char* name;
    TgaFile file;
    PixelKind kind;  // after the palette is expanded
    Bytes expected;  // pixel data, top row first, each row from the left
};

// Three 32-bit pixels as the bytes blue, green, red, alpha.
const Bytes kRed = {0, 0, 255, 255}, kGreen = {0, 255, 0, 128}, kBlue = {255, 0, 0, 0};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Descriptor 0x20 (top row first, left to right) is the one order that the reader copies without
// reordering.
TgaFile Make(std::uint8_t type, std::uint8_t bits, std::uint16_t width, std::uint16_t height, Bytes pixels,
             std::uint8_t descriptor = 0x20) {
    TgaFile file;
    file.imageType = type;
    file.bitsPerPixel = bits;
    file.width = width;
    file.height = height;
    file.pixels = std::move(pixels);
    file.descriptor = descriptor;
    return file;
}

// map must hold length entries of (bits + 7) / 8 bytes each, because ParseTga takes exactly that
// many bytes before the pixels. first is the palette slot that receives the first entry.
TgaFile WithMap(TgaFile file, std::uint8_t bits, std::uint16_t first, std::uint16_t length, Bytes map) {
    file.colorMapType = 1;
    file.mapBits = bits;
    file.mapFirst = first;
    file.mapLength = length;
    file.colorMap = std::move(map);
    return file;
}

TgaFile WithIdentifier(TgaFile file, std::string identifier) {
    file.identifier = std::move(identifier);
    return file;
}

// Descriptors used here: 0x20 top row first; 0x00 and 0x08 bottom row first (0x08 only adds alpha
// bits, which the reader ignores); 0x30 top row first with rows right to left; 0x10 bottom row
// first and right to left. Image types are 1 colour-mapped, 2 true-colour and 3 grey, plus 8 for
// run-length.
std::vector<DecodeCase> DecodeCases() {
    // BottomUpPutsLastStoredRowOnTop stores rows (1,2), (3,4), (5,6) under 0x00, so they land on
    // rows 2, 1 and 0 and read back as 5,6,3,4,1,2. In RunLengthPacketCrossesRowEnd, 0x84 repeats
    // 7 five times, filling row 0 and two pixels of row 1. In ColorMapped15IsOpaque, word 0x0010
    // has blue 16, widened to 132, with alpha 255.
    return {
        {"TrueColor32TopLeft", Make(2, 32, 3, 1, Join({kRed, kGreen, kBlue})), PixelKind::kA8R8G8B8,
         Join({kRed, kGreen, kBlue})},
        {"TrueColor24GetsOpaqueAlpha",
         Make(2, 24, 2, 1, {1, 2, 3, 4, 5, 6}),
         PixelKind::kX8R8G8B8,
         {1, 2, 3, 255, 4, 5, 6, 255}},
        {"TrueColor16KeepsWords",
         Make(2, 16, 2, 1, {0x00, 0x80, 0xFF, 0x7F}),
         PixelKind::kA1R5G5B5,
         {0x00, 0x80, 0xFF, 0x7F}},
        {"TrueColor15", Make(2, 15, 1, 1, {0x1F, 0x00}), PixelKind::kX1R5G5B5, {0x1F, 0x00}},
        {"Grey8", Make(3, 8, 3, 1, {0, 51, 255}), PixelKind::kL8, {0, 51, 255}},
        {"IdentifierIsSkipped",
         WithIdentifier(Make(3, 8, 2, 1, {7, 9}), "made by hand"),
         PixelKind::kL8,
         {7, 9}},
        {"BottomUpPutsLastStoredRowOnTop",
         Make(3, 8, 2, 3, {1, 2, 3, 4, 5, 6}, 0x00),
         PixelKind::kL8,
         {5, 6, 3, 4, 1, 2}},
        {"RightToLeftRows", Make(3, 8, 3, 2, {1, 2, 3, 4, 5, 6}, 0x30), PixelKind::kL8, {3, 2, 1, 6, 5, 4}},
        {"BottomUpRightToLeft", Make(3, 8, 2, 2, {1, 2, 3, 4}, 0x10), PixelKind::kL8, {4, 3, 2, 1}},
        {"BottomUp32", Make(2, 32, 1, 2, Join({kRed, kBlue}), 0x08), PixelKind::kA8R8G8B8,
         Join({kBlue, kRed})},
        // 0x83 repeats the next pixel 4 times; 0x03 copies the 4 pixels that follow.
        {"RunLengthRepeatAndLiteral",
         Make(11, 8, 4, 2, {0x83, 9, 0x03, 1, 2, 3, 4}),
         PixelKind::kL8,
         {9, 9, 9, 9, 1, 2, 3, 4}},
        {"RunLengthPacketCrossesRowEnd",
         Make(11, 8, 3, 2, {0x84, 7, 0x00, 8}),
         PixelKind::kL8,
         {7, 7, 7, 7, 7, 8}},
        {"RunLengthLiteralCrossesRowEnd",
         Make(11, 8, 2, 2, {0x02, 1, 2, 3, 0x00, 4}),
         PixelKind::kL8,
         {1, 2, 3, 4}},
        {"RunLengthBottomUp", Make(11, 8, 2, 2, {0x81, 1, 0x81, 2}, 0x00), PixelKind::kL8, {2, 2, 1, 1}},
        {"RunLength24",
         Make(10, 24, 3, 1, {0x82, 10, 20, 30}),
         PixelKind::kX8R8G8B8,
         {10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255}},
        {"RunLength32RightToLeft", Make(10, 32, 3, 1, Join({{0x80}, kRed, {0x01}, kGreen, kBlue}), 0x30),
         PixelKind::kA8R8G8B8, Join({kBlue, kGreen, kRed})},
        {"RunLength16",
         Make(10, 16, 2, 1, {0x81, 0x34, 0x12}),
         PixelKind::kA1R5G5B5,
         {0x34, 0x12, 0x34, 0x12}},
        // Entries the file does not fill stay white and opaque.
        {"ColorMapped24",
         WithMap(Make(1, 8, 3, 1, {0, 1, 2}), 24, 1, 2, {10, 20, 30, 40, 50, 60}),
         PixelKind::kA8R8G8B8,
         {255, 255, 255, 255, 10, 20, 30, 255, 40, 50, 60, 255}},
        {"ColorMapped32KeepsAlpha", WithMap(Make(1, 8, 2, 1, {1, 0}), 32, 0, 2, Join({kRed, kGreen})),
         PixelKind::kA8R8G8B8, Join({kGreen, kRed})},
        // 0x7C1F: red 31, green 0, blue 31; bit 15 set gives alpha 255 with 16-bit entries.
        {"ColorMapped16",
         WithMap(Make(1, 8, 2, 1, {0, 1}), 16, 0, 2, {0x1F, 0xFC, 0xE0, 0x03}),
         PixelKind::kA8R8G8B8,
         {255, 0, 255, 255, 0, 255, 0, 0}},
        {"ColorMapped15IsOpaque",
         WithMap(Make(1, 8, 1, 1, {0}), 15, 0, 1, {0x10, 0x00}),
         PixelKind::kA8R8G8B8,
         {132, 0, 0, 255}},
        // Index rows of a width-3 image are 3 bytes apart.
        {"ColorMappedOddWidth",
         WithMap(Make(1, 8, 3, 2, {0, 1, 0, 1, 0, 1}), 24, 0, 2, {1, 1, 1, 2, 2, 2}),
         PixelKind::kA8R8G8B8,
         {1, 1, 1, 255, 2, 2, 2, 255, 1, 1, 1, 255, 2, 2, 2, 255, 1, 1, 1, 255, 2, 2, 2, 255}},
        {"ColorMappedRunLength",
         WithMap(Make(9, 8, 3, 1, {0x82, 1}), 24, 0, 2, {0, 0, 0, 9, 8, 7}),
         PixelKind::kA8R8G8B8,
         {9, 8, 7, 255, 9, 8, 7, 255, 9, 8, 7, 255}},
        // A colour map that serves no colour-mapped image is skipped.
        {"TrueColorSkipsColorMap",
         WithMap(Make(2, 24, 1, 1, {1, 2, 3}), 24, 0, 2, {9, 9, 9, 9, 9, 9}),
         PixelKind::kX8R8G8B8,
         {1, 2, 3, 255}},
    };
}

// Lets gtest print a failing case by its name instead of by its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class TgaDecode : public testing::TestWithParam<DecodeCase> {};

// ExpandPalette leaves images that are not colour-mapped as they are, so this one body covers
// every kind.
TEST_P(TgaDecode, GivesThePixelsTopRowFirst) {
    const DecodeCase& c = GetParam();
    const Bytes file = c.file.Build();
    SourceImage image;
    ASSERT_EQ(ParseTga(image, file), kStatusOk);
    ASSERT_EQ(ExpandPalette(image), kStatusOk);
    EXPECT_EQ(image.pixelKind, c.kind);
    EXPECT_EQ(image.width, c.file.width);
    EXPECT_EQ(image.height, c.file.height);
    EXPECT_TRUE(image.palette.empty());
    // Derived from the expected data: TrueColor24GetsOpaqueAlpha expects 8 bytes for 2 pixels,
    // which gives 4 bytes per pixel and a packed pitch of 8 after widening.
    const std::uint32_t bytes_per_pixel =
        static_cast<std::uint32_t>(c.expected.size()) / (image.width * image.height);
    EXPECT_EQ(image.rowPitch, image.width * bytes_per_pixel);
    EXPECT_EQ(image.data, c.expected);
}

// Each test is named after its case, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Images, TgaDecode, testing::ValuesIn(DecodeCases()),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

struct RefusalCase {
    RefusalCase(const char* case_name, Bytes bytes) : name(case_name), file(std::move(bytes)) {}
    RefusalCase(const char* case_name, const TgaFile& tga) : name(case_name), file(tga.Build()) {}
    const char* name;
    Bytes file;
};

Bytes Truncated(const TgaFile& file, std::size_t drop) {
    Bytes bytes = file.Build();
    bytes.resize(bytes.size() - drop);
    return bytes;
}

// The offsets used are header bytes: 0 identifier length, 1 map type, 2 image type, and 12 and 14
// the low bytes of width and height. grey's width is 2, so writing 0 at byte 12 gives width 0.
Bytes Patched(TgaFile file, std::size_t offset, std::uint8_t value) {
    Bytes bytes = file.Build();
    bytes[offset] = value;
    return bytes;
}

std::vector<RefusalCase> RefusalCases() {
    // A 2x2 grey image with exactly its four pixel bytes, so dropping any one byte leaves it
    // short.
    const TgaFile grey = Make(3, 8, 2, 2, {1, 2, 3, 4});
    TgaFile wide_identifier = grey;
    wide_identifier.identifier = "abc";
    // Type 7 sets bit 2, which is outside the kind and run-length bits, and 0x23 sets bit 5.
    // ColorMapBeyond256Entries asks for slots 250 to 259. HugeClaimWithLittleData's two data bytes
    // allow at most 2 / 2 * 128 = 128 pixels, so it is refused before TryResize.
    // RunLengthPixelValueMissing needs four value bytes and finds only three.
    return {
        {"SeventeenBytes", Bytes(17, 0)},
        {"WidthZero", Patched(grey, 12, 0)},
        {"HeightZero", Patched(grey, 14, 0)},
        {"ColorMapTypeTwo", Patched(grey, 1, 2)},
        {"ImageTypeBitTwo", Patched(grey, 2, 7)},
        {"ImageTypeBitFive", Patched(grey, 2, 0x23)},
        {"NoImageData", Patched(grey, 2, 0)},
        {"Grey16", Make(3, 16, 1, 1, {1, 2})},
        {"TrueColor8", Make(2, 8, 1, 1, {1})},
        {"TrueColor64", Make(2, 64, 1, 1, Bytes(8, 0))},
        {"ColorMappedWithoutMap", Make(1, 8, 1, 1, {0})},
        {"ColorMapped16BitIndices", WithMap(Make(1, 16, 1, 1, {0, 0}), 24, 0, 1, {1, 2, 3})},
        {"ColorMapEntryOf8Bits", WithMap(Make(1, 8, 1, 1, {0}), 8, 0, 1, {1})},
        {"ColorMapBeyond256Entries", WithMap(Make(1, 8, 1, 1, {0}), 24, 250, 10, Bytes(30, 0))},
        {"IdentifierPastTheEnd", Patched(grey, 0, 40)},
        {"ColorMapPastTheEnd", Truncated(WithMap(Make(1, 8, 1, 1, {}), 24, 0, 2, {1, 2, 3, 4, 5, 6}), 1)},
        {"RawDataOnePixelShort", Truncated(grey, 1)},
        {"RawBottomUpDataShort", Truncated(Make(2, 32, 2, 1, Bytes(8, 1), 0x00), 3)},
        {"RunLengthEndsBeforeLastPixel", Make(11, 8, 4, 1, {0x82, 1})},
        {"RunLengthRepeatPastLastPixel", Make(11, 8, 2, 1, {0x82, 1})},
        {"RunLengthLiteralPastLastPixel", Make(11, 8, 2, 1, {0x02, 1, 2, 3})},
        {"RunLengthLiteralShort", Make(11, 8, 3, 1, {0x02, 1, 2})},
        {"RunLengthPixelValueMissing", Make(10, 32, 1, 1, {0x80, 1, 2, 3})},
        // Claims 65535 x 65535 pixels with a handful of bytes: refused before any room is made.
        {"HugeClaimWithLittleData", Make(11, 8, 0xFFFF, 0xFFFF, {0x80, 1})},
    };
}

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class TgaRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(TgaRefusal, GivesFailureAndNoPixels) {
    SourceImage image;
    // Filled first to show that a refused file leaves the image emptied, not as it was.
    image.data = {1, 2, 3};
    EXPECT_EQ(ParseTga(image, GetParam().file), kStatusFail);
    EXPECT_TRUE(image.data.empty());
    EXPECT_TRUE(image.palette.empty());
    EXPECT_EQ(image.pixelKind, PixelKind::kNone);
}

INSTANTIATE_TEST_SUITE_P(DamagedOrUnsupported, TgaRefusal, testing::ValuesIn(RefusalCases()),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(TgaWriter, WritesATopDown32BitImageTheReaderReadsBack) {
    const Bytes pixels = Join({kRed, kGreen, kBlue, kRed, kGreen, kBlue});
    const Bytes file = EncodeTga32(3, 2, pixels);
    // 18 header bytes plus 3 x 2 pixels of 4 bytes each.
    ASSERT_EQ(file.size(), 18u + 24u);
    const Bytes header(file.begin(), file.begin() + 18);
    // Descriptor 0x28 is top row first (0x20) plus 8 alpha bits (0x08).
    EXPECT_EQ(header, (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0x28}));
    SourceImage image;
    ASSERT_EQ(ParseTga(image, file), kStatusOk);
    EXPECT_EQ(image.pixelKind, PixelKind::kA8R8G8B8);
    // The pixels are top row first and left to right, so ParseTga copies them straight and they
    // come back byte for byte.
    EXPECT_EQ(image.data, pixels);
}

}  // namespace
}  // namespace texture_image
