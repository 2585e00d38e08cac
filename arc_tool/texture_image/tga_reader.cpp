/*
 * Decodes TGA files into SourceImage data laid out top row first and left to right. ParseTga first
 * checks the header, skips the identifier and reads a colour map into a 256-slot palette. It then
 * uses HoldsPixels to check that the data could hold the claimed pixels before making room for
 * them. Raw top-first data is copied straight; every other order, and all run-length data, goes
 * through PixelPlacer; 24-bit pixels are widened to four bytes. ExpandPalette is a separate later
 * step that turns indices into 32-bit pixels. FindRawTga32 and ReadTgaSize read only the header.
 */
#include "arc_tool/texture_image/tga_reader.h"

#include <algorithm>
#include <cstring>

#include "arc_tool/byte_order.h"

namespace texture_image {
namespace {

// Image type bits: 1 colour-mapped, 2 true-colour, 3 grey-scale in bits 0-1; bit 3 run-length.
constexpr std::uint8_t kTypeKindMask = 0x03;
constexpr std::uint8_t kTypeRunLength = 0x08;
constexpr std::uint8_t kTypeColorMapped = 1;
constexpr std::uint8_t kTypeTrueColor = 2;
constexpr std::uint8_t kTypeGrey = 3;
// Descriptor bits: rows run right to left; first row at the top.
constexpr std::uint8_t kDescriptorRightToLeft = 0x10;
constexpr std::uint8_t kDescriptorTopFirst = 0x20;
// Run-length packet byte: bit 7 repeats one value, bits 0-6 hold the count less one.
constexpr std::uint8_t kPacketRepeat = 0x80;
// Seven count bits plus one, so a packet covers 1 to 128 pixels.
constexpr unsigned kMaxPacketPixels = 128;
constexpr unsigned kPaletteEntries = 256;

struct TgaHeader {
    std::uint8_t identifierLength;
    std::uint8_t colorMapType;
    std::uint8_t imageType;
    std::uint16_t colorMapFirst;
    std::uint16_t colorMapLength;
    std::uint8_t colorMapBits;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t bitsPerPixel;
    std::uint8_t descriptor;
};

// p must point at kTgaHeaderSize bytes. Header bytes 8 to 11 are not read.
TgaHeader ReadHeader(const std::uint8_t* p) {
    return TgaHeader{p[0],
                     p[1],
                     p[2],
                     byte_order::LoadLe16(p + 3),
                     byte_order::LoadLe16(p + 5),
                     p[7],
                     byte_order::LoadLe16(p + 12),
                     byte_order::LoadLe16(p + 14),
                     p[16],
                     p[17]};
}

// The pixel kind of a true-colour pixel or colour map entry of the given size in bits.
PixelKind TrueColorKind(unsigned bits) {
    // Also validates colour map entry sizes.
    switch (bits) {
        case 15:
            return PixelKind::kX1R5G5B5;
        case 16:
            return PixelKind::kA1R5G5B5;
        case 24:
            return PixelKind::kX8R8G8B8;
        case 32:
            return PixelKind::kA8R8G8B8;
        default:
            return PixelKind::kNone;
    }
}

PixelKind KindOf(const TgaHeader& header) {
    // Colour-mapped images need a map and 8-bit indices; grey images need 8 bits.
    switch (header.imageType & kTypeKindMask) {
        case kTypeColorMapped:
            return header.colorMapType == 1 && header.bitsPerPixel == 8 ? PixelKind::kIndexed8
                                                                        : PixelKind::kNone;
        case kTypeTrueColor:
            return TrueColorKind(header.bitsPerPixel);
        case kTypeGrey:
            return header.bitsPerPixel == 8 ? PixelKind::kL8 : PixelKind::kNone;
        default:
            return PixelKind::kNone;
    }
}

// Repeats the top bits below: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
std::uint8_t Expand5(unsigned value) {
    return static_cast<std::uint8_t>((value << 3) | (value >> 2));
}

PaletteEntry DecodeMapEntry(const std::uint8_t* p, unsigned bits) {
    PaletteEntry entry;
    if (bits == 32 || bits == 24) {
        entry.blue = p[0];
        entry.green = p[1];
        entry.red = p[2];
        entry.alpha = bits == 32 ? p[3] : 255;
    } else {
        // A little-endian word with red in bits 10-14, green in bits 5-9 and blue in bits 0-4.
        const unsigned word = byte_order::LoadLe16(p);
        entry.red = Expand5((word >> 10) & 0x1F);
        entry.green = Expand5((word >> 5) & 0x1F);
        entry.blue = Expand5(word & 0x1F);
        // Bit 15 is 0 or 1, giving alpha 0 or 255.
        entry.alpha = bits == 15 ? 255 : static_cast<std::uint8_t>((word >> 15) * 255);
    }
    return entry;
}

// Places the pixels of the stored order into the buffer: stored row r goes to the top row r when
// the first row is at the top, else to row height - 1 - r; within a row, stored pixel c goes to
// column c, or width - 1 - c when the rows run right to left.
class PixelPlacer {
  public:
    // The image's width, height and rowPitch must be set, and its data sized, before placing.
    // bytes_per_pixel is the stored size, which is 3 for 24-bit pixels.
    PixelPlacer(SourceImage& image, unsigned bytes_per_pixel, std::uint8_t descriptor)
        : image_(image),
          bytes_(bytes_per_pixel),
          top_first_((descriptor & kDescriptorTopFirst) != 0),
          right_to_left_((descriptor & kDescriptorRightToLeft) != 0),
          total_(std::uint64_t{image.width} * image.height) {}

    std::uint64_t Remaining() const { return total_ - placed_; }

    // Places count copies of one pixel (repeat) or count pixels read one after another.
    void Place(const std::uint8_t* pixels, std::uint64_t count, bool repeat) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t row = placed_ / image_.width, column = placed_ % image_.width;
            // With width 3, height 2, bottom row first and placed_ at 4, stored row 1, column 1
            // goes to y = 0, x = 1.
            const std::uint64_t y = top_first_ ? row : image_.height - 1 - row;
            const std::uint64_t x = right_to_left_ ? image_.width - 1 - column : column;
            std::memcpy(image_.data.data() + y * image_.rowPitch + x * bytes_,
                        repeat ? pixels : pixels + i * bytes_, bytes_);
            ++placed_;
        }
    }

  private:
    SourceImage& image_;
    unsigned bytes_;
    bool top_first_;
    bool right_to_left_;
    std::uint64_t total_;
    std::uint64_t placed_ = 0;
};

// Run-length data: packets may cross row ends (the next row simply continues), but no packet may
// run past the last pixel, and the data must hold every packet.
Status DecodeRunLength(PixelPlacer& placer, std::span<const std::uint8_t> data, unsigned bytes_per_pixel) {
    std::size_t at = 0;
    while (placer.Remaining() > 0) {
        if (at >= data.size()) return kStatusFail;
        const std::uint8_t packet = data[at++];
        const unsigned count = (packet & 0x7Fu) + 1;
        // A packet that reaches past the last pixel is refused, not cut short.
        if (count > placer.Remaining()) return kStatusFail;
        const bool repeat = (packet & kPacketRepeat) != 0;
        // A repeat packet holds one pixel value and a literal packet holds count of them: for 0x83
        // in 8-bit data, count is 4 and length is 1.
        const std::size_t length = repeat ? bytes_per_pixel : std::size_t{count} * bytes_per_pixel;
        if (length > data.size() - at) return kStatusFail;
        placer.Place(data.data() + at, count, repeat);
        at += length;
    }
    return kStatusOk;
}

// True when the pixel data can hold `count` pixels: raw data needs every pixel's bytes,
// run-length data at least one packet of 128 pixels for every packet byte and pixel value.
bool HoldsPixels(std::span<const std::uint8_t> data, std::uint64_t count, unsigned bytes_per_pixel,
                 bool run_length) {
    // An upper bound that is cheap to work out before allocating. A run-length packet costs at
    // least one packet byte and one value, and covers at most 128 pixels. Passing this check does
    // not prove the packets are complete.
    const std::uint64_t most =
        run_length ? data.size() / (1 + bytes_per_pixel) * kMaxPacketPixels : data.size() / bytes_per_pixel;
    return count <= most;
}

// Widens blue, green, red pixels to blue, green, red, 255 in place, from the last pixel back.
void WidenToFourBytes(SourceImage& image) {
    const std::size_t pixels = std::size_t{image.width} * image.height;
    std::uint8_t* data = image.data.data();
    // Works backwards because pixel i moves from byte 3i up to byte 4i, so no pixel is overwritten
    // before it is read. The data must already be sized at four bytes per pixel.
    for (std::size_t i = pixels; i-- > 0;) {
        const std::uint8_t blue = data[i * 3], green = data[i * 3 + 1], red = data[i * 3 + 2];
        data[i * 4] = blue;
        data[i * 4 + 1] = green;
        data[i * 4 + 2] = red;
        data[i * 4 + 3] = 255;
    }
    image.rowPitch = image.width * 4;
}

}  // namespace

Status ParseTga(SourceImage& image, std::span<const std::uint8_t> bytes) {
    // The image is emptied first and receives the result only on success, so any failure leaves it
    // empty.
    image = SourceImage{};
    if (bytes.size() < kTgaHeaderSize) return kStatusFail;
    const TgaHeader header = ReadHeader(bytes.data());
    if (header.colorMapType > 1 || (header.imageType & ~(kTypeKindMask | kTypeRunLength)) != 0 ||
        header.width == 0 || header.height == 0)
        return kStatusFail;
    const bool has_map = header.colorMapType == 1;
    // Entry sizes are checked even when the map is only skipped.
    if (has_map && TrueColorKind(header.colorMapBits) == PixelKind::kNone) return kStatusFail;
    const PixelKind kind = KindOf(header);
    if (kind == PixelKind::kNone) return kStatusFail;
    const unsigned bytes_per_pixel = (header.bitsPerPixel + 7u) / 8u;

    std::size_t at = kTgaHeaderSize;
    // bytes holds at least a full header here, so the subtraction cannot wrap.
    if (header.identifierLength > bytes.size() - at) return kStatusFail;
    at += header.identifierLength;
    const unsigned entry_bytes = has_map ? (header.colorMapBits + 7u) / 8u : 0u;
    const std::size_t map_size = has_map ? std::size_t{header.colorMapLength} * entry_bytes : 0;
    if (map_size > bytes.size() - at) return kStatusFail;
    const std::uint8_t* map = bytes.data() + at;
    at += map_size;
    const std::span<const std::uint8_t> pixels = bytes.subspan(at);

    SourceImage result;
    if (kind == PixelKind::kIndexed8) {
        // For example, first 250 with length 10 would reach slot 259.
        if (unsigned{header.colorMapFirst} + header.colorMapLength > kPaletteEntries) return kStatusFail;
        // Slots the map leaves unfilled keep a default PaletteEntry, which the tests expect to be
        // white and opaque.
        result.palette.assign(kPaletteEntries, PaletteEntry{});
        for (unsigned i = 0; i < header.colorMapLength; ++i)
            result.palette[header.colorMapFirst + i] =
                DecodeMapEntry(map + std::size_t{i} * entry_bytes, header.colorMapBits);
    }

    // Make sure the data can hold the pixels it claims before making room for them.
    const std::uint64_t pixel_count = std::uint64_t{header.width} * header.height;
    const bool run_length = (header.imageType & kTypeRunLength) != 0;
    if (!HoldsPixels(pixels, pixel_count, bytes_per_pixel, run_length)) return kStatusFail;

    result.pixelKind = kind;
    result.width = header.width;
    result.height = header.height;
    result.rowPitch = header.width * bytes_per_pixel;
    // 24-bit pixels get four bytes of room each so WidenToFourBytes can work in place. rowPitch
    // stays at three bytes per pixel until then.
    const unsigned held_bytes = bytes_per_pixel == 3 ? 4 : bytes_per_pixel;
    if (!TryResize(result.data, pixel_count * held_bytes)) return kStatusOutOfMemory;

    // Any order but top row first and left to right: 0x28 masks to 0x20 and is copied straight,
    // while 0x30 or 0x00 is reordered.
    const bool reordered =
        (header.descriptor & (kDescriptorTopFirst | kDescriptorRightToLeft)) != kDescriptorTopFirst;
    if (run_length || reordered) {
        PixelPlacer placer(result, bytes_per_pixel, header.descriptor);
        if (run_length) {
            const Status status = DecodeRunLength(placer, pixels, bytes_per_pixel);
            if (!Succeeded(status)) return status;
        } else {
            placer.Place(pixels.data(), pixel_count, false);
        }
    } else {
        std::memcpy(result.data.data(), pixels.data(),
                    static_cast<std::size_t>(pixel_count * bytes_per_pixel));
    }
    if (bytes_per_pixel == 3) WidenToFourBytes(result);
    image = std::move(result);
    return kStatusOk;
}

// Takes only uncompressed 32-bit images with no map and left-to-right rows. It returns a view into
// bytes that is valid only while bytes is; the flag tells whether the top row comes first.
std::optional<RawTga32> FindRawTga32(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kTgaHeaderSize) return std::nullopt;
    const TgaHeader header = ReadHeader(bytes.data());
    if (header.colorMapType != 0 || header.imageType != kTypeTrueColor || header.bitsPerPixel != 32 ||
        (header.descriptor & kDescriptorRightToLeft) != 0 || header.width == 0 || header.height == 0 ||
        header.identifierLength > bytes.size() - kTgaHeaderSize)
        return std::nullopt;
    const std::span<const std::uint8_t> pixels = bytes.subspan(kTgaHeaderSize + header.identifierLength);
    const std::uint64_t count = std::uint64_t{header.width} * header.height;
    if (!HoldsPixels(pixels, count, 4, false)) return std::nullopt;
    return RawTga32{header.width, header.height, (header.descriptor & kDescriptorTopFirst) != 0,
                    pixels.first(static_cast<std::size_t>(count * 4))};
}

// Reads the size without any other check, so either value may be 0.
bool ReadTgaSize(std::span<const std::uint8_t> bytes, std::uint32_t& width, std::uint32_t& height) {
    if (bytes.size() < kTgaHeaderSize) return false;
    const TgaHeader header = ReadHeader(bytes.data());
    width = header.width;
    height = header.height;
    return true;
}

Status ExpandPalette(SourceImage& image) {
    if (image.pixelKind != PixelKind::kIndexed8 || image.palette.empty()) return kStatusOk;
    std::vector<std::uint8_t> expanded;
    if (!TryResize(expanded, std::uint64_t{image.width} * image.height * 4)) return kStatusOutOfMemory;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // Index rows are rowPitch bytes apart, while output rows are packed at four bytes per
        // pixel.
        const std::uint8_t* indices = image.data.data() + std::size_t{y} * image.rowPitch;
        std::uint8_t* out = expanded.data() + std::size_t{y} * image.width * 4;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Every 8-bit index is in range, because ParseTga always makes 256 slots.
            const PaletteEntry& entry = image.palette[indices[x]];
            out[x * 4] = entry.blue;
            out[x * 4 + 1] = entry.green;
            out[x * 4 + 2] = entry.red;
            out[x * 4 + 3] = entry.alpha;
        }
    }
    image.data = std::move(expanded);
    image.palette.clear();
    image.pixelKind = PixelKind::kA8R8G8B8;
    image.rowPitch = image.width * 4;
    return kStatusOk;
}

}  // namespace texture_image
