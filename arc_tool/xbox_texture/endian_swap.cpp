// Byte-order swaps by the endian field of a format word.
#include "arc_tool/xbox_texture/endian_swap.h"

#include <cstring>

#include "arc_tool/xbox_texture/texture_layout.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace xbox_texture {
namespace {

template <typename Unit, typename Swap>
void SwapUnits(std::uint8_t* destination, const std::uint8_t* source, std::size_t units, Swap swap) {
    // Unit by unit in the direction that reads each unit before it is overwritten.
    const auto d = reinterpret_cast<std::uintptr_t>(destination);
    const auto s = reinterpret_cast<std::uintptr_t>(source);
    auto one = [&](std::size_t i) {
        Unit v;
        std::memcpy(&v, source + i * sizeof(Unit), sizeof(Unit));
        v = swap(v);
        std::memcpy(destination + i * sizeof(Unit), &v, sizeof(Unit));
    };
    if (d <= s) {
        for (std::size_t i = 0; i < units; ++i) one(i);
    } else {
        for (std::size_t i = units; i-- > 0;) one(i);
    }
}

}  // namespace

void SwapBytes(std::uint8_t* destination, const std::uint8_t* source, std::size_t count, std::uint32_t mode) {
    std::size_t done = 0;
    switch (mode & 3) {
        case kSwap8In16:
            SwapUnits<std::uint16_t>(destination, source, count / 2, [](std::uint16_t v) {
                return static_cast<std::uint16_t>((v >> 8) | (v << 8));
            });
            done = count / 2 * 2;
            break;
        case kSwap8In32:
            SwapUnits<std::uint32_t>(destination, source, count / 4, [](std::uint32_t v) {
                return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
            });
            done = count / 4 * 4;
            break;
        case kSwap16In32:
            SwapUnits<std::uint32_t>(destination, source, count / 4,
                                     [](std::uint32_t v) { return (v >> 16) | (v << 16); });
            done = count / 4 * 4;
            break;
        default:
            break;
    }
    // Bytes that fill no whole unit are copied as they are.
    if (done < count && destination != source) std::memmove(destination + done, source + done, count - done);
}

Status SwapSurfaceEndian(std::span<std::uint8_t> destination, std::uint32_t destination_pitch,
                         std::span<const std::uint8_t> source, std::uint32_t source_pitch,
                         std::uint32_t width, std::uint32_t height, std::uint32_t format) {
    const FormatInfo& info = GetFormatInfo(FormatNumber(format));
    const std::uint32_t bw = info.block_width, bh = info.block_height;
    const std::uint64_t element_bytes = info.BytesPerBlock();
    std::uint64_t w = width, h = height;
    if (FormatIsTiled(format)) {
        w = AlignUp(w, 32 * bw);
        h = AlignUp(h, 32 * bh);
    }
    const std::uint64_t row_bytes = (w + bw - 1) / bw * element_bytes;
    const std::uint64_t rows = (h + bh - 1) / bh;
    if (rows == 0 || row_bytes == 0) return kStatusOk;
    auto fits = [&](std::uint64_t size, std::uint64_t pitch) {
        return (rows == 1 || pitch >= row_bytes) && (rows - 1) * pitch + row_bytes <= size;
    };
    if (!fits(destination.size(), destination_pitch) || !fits(source.size(), source_pitch)) {
        return kStatusInvalidArg;
    }
    const std::uint32_t mode = FormatEndian(format);
    if (destination_pitch == source_pitch && destination_pitch == row_bytes) {
        SwapBytes(destination.data(), source.data(), static_cast<std::size_t>(rows * row_bytes), mode);
        return kStatusOk;
    }
    // Rows in the order that reads a row before an overlapping destination overwrites it.
    const bool forward = reinterpret_cast<std::uintptr_t>(destination.data()) <=
                         reinterpret_cast<std::uintptr_t>(source.data());
    for (std::uint64_t n = 0; n < rows; ++n) {
        const std::uint64_t row = forward ? n : rows - 1 - n;
        std::uint8_t* d = destination.data() + row * destination_pitch;
        const std::uint8_t* s = source.data() + row * source_pitch;
        SwapBytes(d, s, static_cast<std::size_t>(row_bytes), mode);
    }
    return kStatusOk;
}

}  // namespace xbox_texture
