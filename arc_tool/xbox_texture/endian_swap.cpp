// Byte-order swaps by the endian field of a format word.
#include "arc_tool/xbox_texture/endian_swap.h"

#include <cstring>
#include <vector>

#include "arc_tool/xbox_texture/texture_layout.h"
#include "arc_tool/xbox_texture/work_surface.h"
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
    // Bytes that fill no whole unit (all of them for mode 0) are copied as they are: first when
    // the destination lies after the source (the units then go from the last one back), else last.
    const std::size_t unit = (mode & 3) == kSwap8In16 ? 2 : 4;
    const std::size_t whole = (mode & 3) == kSwapNone ? 0 : count / unit * unit;
    const bool tail_first = reinterpret_cast<std::uintptr_t>(destination) >
                            reinterpret_cast<std::uintptr_t>(source);
    if (tail_first && whole < count) std::memmove(destination + whole, source + whole, count - whole);
    switch (mode & 3) {
        case kSwap8In16:
            SwapUnits<std::uint16_t>(destination, source, whole / 2, [](std::uint16_t v) {
                return static_cast<std::uint16_t>((v >> 8) | (v << 8));
            });
            break;
        case kSwap8In32:
            SwapUnits<std::uint32_t>(destination, source, whole / 4, [](std::uint32_t v) {
                return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
            });
            break;
        case kSwap16In32:
            SwapUnits<std::uint32_t>(destination, source, whole / 4,
                                     [](std::uint32_t v) { return (v >> 16) | (v << 16); });
            break;
        default:
            break;
    }
    if (!tail_first && whole < count && destination != source) {
        std::memmove(destination + whole, source + whole, count - whole);
    }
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
    if (!detail::BlockRowsFit(destination.size(), destination_pitch, 0, rows, 0, row_bytes) ||
        !detail::BlockRowsFit(source.size(), source_pitch, 0, rows, 0, row_bytes)) {
        return kStatusInvalidArg;
    }
    const std::uint32_t mode = FormatEndian(format);
    // The whole surface as one run only when it is large, its pitches agree and rows hold whole
    // elements; else row by row.
    const std::uint64_t width_elements = (w + bw - 1) / bw;
    if (destination_pitch == source_pitch && destination_pitch % element_bytes == 0 && width_elements >= 17 &&
        rows >= 17) {
        SwapBytes(destination.data(), source.data(),
                  static_cast<std::size_t>((rows - 1) * destination_pitch + row_bytes), mode);
        return kStatusOk;
    }
    // Overlapping buffers: a unit of row r lies (d - s) + r x (destination pitch - source pitch)
    // bytes after its source. Forward order reads every unit before it is overwritten when that
    // distance is never positive, backward order when it is never negative; when it changes sign,
    // the source is read from a copy.
    const auto d = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(destination.data()));
    const auto s = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(source.data()));
    const std::int64_t first = d - s;
    const std::int64_t last = first + static_cast<std::int64_t>(rows - 1) *
                                          (std::int64_t{destination_pitch} - std::int64_t{source_pitch});
    std::vector<std::uint8_t> copy;
    if ((first < 0) != (last < 0) && first != 0 && last != 0) {
        const Status separated = detail::SeparateSource(destination, source, copy);
        if (separated != kStatusOk) return separated;
    }
    const bool forward = first <= 0 && last <= 0;
    for (std::uint64_t n = 0; n < rows; ++n) {
        const std::uint64_t row = forward ? n : rows - 1 - n;
        std::uint8_t* dr = destination.data() + row * destination_pitch;
        const std::uint8_t* sr = source.data() + row * source_pitch;
        SwapBytes(dr, sr, static_cast<std::size_t>(row_bytes), mode);
    }
    return kStatusOk;
}

}  // namespace xbox_texture
