#include "arc_tool/texture_image/resize_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace texture_image {
namespace {

constexpr std::uint32_t kFilterKindMask = 0xFF;
constexpr std::uint32_t kFilterPointToo = 2;
constexpr std::uint32_t kHighestFilterCode = 0xFFFFF;
// Weights at or below this are left out of the triangle filter's tables.
constexpr float kWeightEpsilon = 0.00001f;

const float* TexelAt(std::span<const float> texels, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    return texels.data() + (std::size_t{y} * width + x) * 4;
}
float* TexelAt(std::span<float> texels, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    return texels.data() + (std::size_t{y} * width + x) * 4;
}

// Copies source row y into row; a texel equal to the colour key in all four channels becomes
// (0, 0, 0, 0).
void ReadRow(const FilterJob& job, std::uint32_t y, std::vector<float>& row) {
    const float* source = TexelAt(job.source, job.sourceWidth, 0, y);
    std::copy(source, source + std::size_t{job.sourceWidth} * 4, row.begin());
    for (std::size_t x = 0; x < job.sourceWidth; ++x) {
        float* texel = row.data() + x * 4;
        if (texel[0] == job.colorKey[0] && texel[1] == job.colorKey[1] && texel[2] == job.colorKey[2] &&
            texel[3] == job.colorKey[3])
            std::fill(texel, texel + 4, 0.0f);
    }
}

// Point filter: destination texel (j, i) takes source texel ((j x sx) >> 16, (i x sy) >> 16),
// with the steps in 16.16 fixed point.
Status PointFilter(const FilterJob& job) {
    const std::uint64_t step_x = (std::uint64_t{job.sourceWidth} << 16) / job.destinationWidth;
    const std::uint64_t step_y = (std::uint64_t{job.sourceHeight} << 16) / job.destinationHeight;
    std::vector<float> row(std::size_t{job.sourceWidth} * 4);
    std::uint64_t row_read = UINT64_MAX;
    std::uint64_t position_y = 0;
    for (std::uint32_t i = 0; i < job.destinationHeight; ++i, position_y += step_y) {
        const std::uint64_t source_y = position_y >> 16;
        if (source_y != row_read) {
            ReadRow(job, static_cast<std::uint32_t>(source_y), row);
            row_read = source_y;
        }
        std::uint64_t position_x = 0;
        for (std::uint32_t j = 0; j < job.destinationWidth; ++j, position_x += step_x) {
            const float* texel = row.data() + (position_x >> 16) * 4;
            std::copy(texel, texel + 4, TexelAt(job.destination, job.destinationWidth, j, i));
        }
    }
    return kStatusOk;
}

struct LinearTap {
    std::uint32_t first;
    float firstWeight;
    std::uint32_t second;
    float secondWeight;
};

// One tap pair per destination position: the two source texels around its centre and their
// weights. Past the edges the taps wrap around or stay on the edge texel.
std::vector<LinearTap> LinearTaps(std::uint32_t source_size, std::uint32_t destination_size, bool clamp) {
    std::vector<LinearTap> taps(destination_size);
    const float scale = static_cast<float>(source_size) / static_cast<float>(destination_size);
    for (std::uint32_t i = 0; i < destination_size; ++i) {
        const float p = static_cast<float>(i) * scale - 0.5f;
        const float f = std::floor(p);
        std::int64_t first = static_cast<std::int64_t>(f), second = first + 1;
        const float first_weight = 1.0f - (p - f);
        if (first < 0) first = clamp ? 0 : source_size - 1;
        if (second >= source_size) second = clamp ? source_size - 1 : 0;
        taps[i] = LinearTap{static_cast<std::uint32_t>(first), first_weight,
                            static_cast<std::uint32_t>(second), 1.0f - first_weight};
    }
    return taps;
}

Status LinearFilter(const FilterJob& job) {
    const auto taps_x = LinearTaps(job.sourceWidth, job.destinationWidth, (job.filter & kFilterClampU) != 0);
    const auto taps_y =
        LinearTaps(job.sourceHeight, job.destinationHeight, (job.filter & kFilterClampV) != 0);
    // The two source rows in use, each remembered by its number.
    std::vector<float> rows[2] = {std::vector<float>(std::size_t{job.sourceWidth} * 4),
                                  std::vector<float>(std::size_t{job.sourceWidth} * 4)};
    std::uint64_t held[2] = {UINT64_MAX, UINT64_MAX};
    for (std::uint32_t y = 0; y < job.destinationHeight; ++y) {
        const LinearTap& tap_y = taps_y[y];
        if (held[0] != tap_y.first) {
            if (held[1] == tap_y.first) {
                std::swap(rows[0], rows[1]);
                std::swap(held[0], held[1]);
            } else {
                ReadRow(job, tap_y.first, rows[0]);
                held[0] = tap_y.first;
            }
        }
        if (held[1] != tap_y.second) {
            ReadRow(job, tap_y.second, rows[1]);
            held[1] = tap_y.second;
        }
        for (std::uint32_t x = 0; x < job.destinationWidth; ++x) {
            const LinearTap& tap_x = taps_x[x];
            float* out = TexelAt(job.destination, job.destinationWidth, x, y);
            for (int c = 0; c < 4; ++c) {
                const float top = tap_x.firstWeight * rows[0][tap_x.first * 4 + c] +
                                  tap_x.secondWeight * rows[0][tap_x.second * 4 + c];
                const float bottom = tap_x.firstWeight * rows[1][tap_x.first * 4 + c] +
                                     tap_x.secondWeight * rows[1][tap_x.second * 4 + c];
                out[c] = tap_y.firstWeight * top + tap_y.secondWeight * bottom;
            }
        }
    }
    return kStatusOk;
}

struct Contribution {
    std::uint32_t destination;
    float weight;
};

// For each source texel, the destination texels its tent reaches and with what weight: the tent
// rises from k - 0.5 to 1 at k + 0.5 and falls to 0 at k + 1.5 (source units); each destination
// texel gets the integral of the tent over its extent. Clamped edges fold the parts of the tents
// past the edge back onto the edge texels; otherwise they wrap around to the other side.
struct TriangleTable {
    std::vector<std::size_t> start;  // source texel k: contributions[start[k], start[k + 1])
    std::vector<Contribution> contributions;
};

TriangleTable TriangleWeights(std::uint32_t source_size, std::uint32_t destination_size, bool clamp) {
    TriangleTable table;
    table.start.reserve(std::size_t{source_size} + 1);
    const float d = static_cast<float>(destination_size) / static_cast<float>(source_size);
    const float size = static_cast<float>(destination_size);
    for (std::uint32_t k = 0; k < source_size; ++k) {
        table.start.push_back(table.contributions.size());
        std::int64_t open_index = -1;
        float open_sum = 0.0f;
        const auto enter = [&](std::int64_t index, float weight) {
            if (index == open_index) {
                open_sum += weight;
                return;
            }
            if (open_index >= 0 && open_sum > kWeightEpsilon)
                table.contributions.push_back({static_cast<std::uint32_t>(open_index), open_sum});
            open_index = index;
            open_sum = weight;
        };
        for (int half = 0; half < 2; ++half) {
            const float h = static_cast<float>(k) - 0.5f + static_cast<float>(half);
            float start = d * h, end = d * h + d;
            if (clamp) {
                start = std::max(start, 0.0f);
                end = std::min(end, size);
            }
            for (std::int64_t w = static_cast<std::int64_t>(std::floor(start)); static_cast<float>(w) < end;
                 ++w) {
                const float from = std::max(start, static_cast<float>(w));
                const float to = std::min(static_cast<float>(w + 1), end);
                float g = ((from + to) / 2.0f) / d - h;
                if (clamp && half == 0 && h < 0.0f) g = 1.0f;
                if (clamp && half == 1 && h + 1.0f >= static_cast<float>(source_size)) g = 0.0f;
                const float weight = half == 0 ? g * (to - from) : (1.0f - g) * (to - from);
                std::int64_t index = w % static_cast<std::int64_t>(destination_size);
                if (index < 0) index += destination_size;
                enter(index, weight);
            }
        }
        enter(-2, 0.0f);  // closes the last open sum
    }
    table.start.push_back(table.contributions.size());
    return table;
}

// Separable triangle filter in one pass over the source rows: every source texel is scattered
// into the destination texels its horizontal and vertical tents reach.
Status TriangleFilter(const FilterJob& job) {
    const TriangleTable table_x =
        TriangleWeights(job.sourceWidth, job.destinationWidth, (job.filter & kFilterClampU) != 0);
    const TriangleTable table_y =
        TriangleWeights(job.sourceHeight, job.destinationHeight, (job.filter & kFilterClampV) != 0);
    std::fill(job.destination.begin(), job.destination.end(), 0.0f);
    std::vector<float> row(std::size_t{job.sourceWidth} * 4);
    for (std::uint32_t y = 0; y < job.sourceHeight; ++y) {
        ReadRow(job, y, row);
        for (std::size_t v = table_y.start[y]; v < table_y.start[y + 1]; ++v) {
            const Contribution& vertical = table_y.contributions[v];
            float* out_row = TexelAt(job.destination, job.destinationWidth, 0, vertical.destination);
            for (std::uint32_t x = 0; x < job.sourceWidth; ++x) {
                const float* texel = row.data() + std::size_t{x} * 4;
                for (std::size_t h = table_x.start[x]; h < table_x.start[x + 1]; ++h) {
                    const Contribution& horizontal = table_x.contributions[h];
                    const float weight = horizontal.weight * vertical.weight;
                    float* out = out_row + std::size_t{horizontal.destination} * 4;
                    for (int c = 0; c < 4; ++c) out[c] += texel[c] * weight;
                }
            }
        }
    }
    return kStatusOk;
}

bool HalvesTo(std::uint32_t source, std::uint32_t destination) {
    return destination == source / 2 || (source == 1 && destination == 1);
}

// Box filter: each destination texel is the mean of a 2 x 2 group of source texels.
Status BoxFilter(const FilterJob& job) {
    if (!HalvesTo(job.sourceWidth, job.destinationWidth) ||
        !HalvesTo(job.sourceHeight, job.destinationHeight))
        return kStatusFail;
    if ((job.filter & kFilterBoxKeyed) == 0 && job.sourceWidth >= 2 && job.sourceHeight >= 2) {
        // Direct path: the source as it stands; an odd last column or row is left out.
        for (std::uint32_t y = 0; y < job.destinationHeight; ++y) {
            for (std::uint32_t x = 0; x < job.destinationWidth; ++x) {
                const float* a = TexelAt(job.source, job.sourceWidth, 2 * x + 1, 2 * y);
                const float* b = TexelAt(job.source, job.sourceWidth, 2 * x, 2 * y);
                const float* c = TexelAt(job.source, job.sourceWidth, 2 * x, 2 * y + 1);
                const float* d = TexelAt(job.source, job.sourceWidth, 2 * x + 1, 2 * y + 1);
                float* out = TexelAt(job.destination, job.destinationWidth, x, y);
                for (int i = 0; i < 4; ++i) out[i] = (a[i] + b[i] + c[i] + d[i]) * 0.25f;
            }
        }
        return kStatusOk;
    }
    // Row path, through the colour key; a source of width or height 1 pairs each texel or row
    // with itself.
    std::vector<float> upper(std::size_t{job.sourceWidth} * 4), lower(std::size_t{job.sourceWidth} * 4);
    for (std::uint32_t y = 0; y < job.destinationHeight; ++y) {
        ReadRow(job, 2 * y, upper);
        ReadRow(job, job.sourceHeight == 1 ? 2 * y : 2 * y + 1, lower);
        for (std::uint32_t x = 0; x < job.destinationWidth; ++x) {
            const std::size_t left = std::size_t{2} * x * 4;
            const std::size_t right = (job.sourceWidth == 1 ? left : left + 4);
            float* out = TexelAt(job.destination, job.destinationWidth, x, y);
            for (int i = 0; i < 4; ++i) {
                const float top = upper[left + i] + upper[right + i];
                const float with_first = top + lower[left + i];
                const float all = with_first + lower[right + i];
                out[i] = all * 0.25f;
            }
        }
    }
    return kStatusOk;
}

}  // namespace

Status FilterImage(std::uint32_t filter, std::uint32_t color_key, std::span<const float> source,
                   std::uint32_t source_width, std::uint32_t source_height, std::span<float> destination,
                   std::uint32_t destination_width, std::uint32_t destination_height) {
    if (filter == kFilterDefault) filter = kFilterTriangle | kFilterBoxKeyed;
    if (filter > kHighestFilterCode) return kStatusFail;
    if (source_width == 0 || source_height == 0 || destination_width == 0 || destination_height == 0 ||
        source.size() != std::size_t{source_width} * source_height * 4 ||
        destination.size() != std::size_t{destination_width} * destination_height * 4)
        return kStatusInvalidArg;

    FilterJob job;
    job.filter = filter;
    job.source = source;
    job.sourceWidth = source_width;
    job.sourceHeight = source_height;
    job.destination = destination;
    job.destinationWidth = destination_width;
    job.destinationHeight = destination_height;
    const float k = 1.0f / 255.0f;
    job.colorKey[0] = static_cast<float>((color_key >> 16) & 0xFF) * k;
    job.colorKey[1] = static_cast<float>((color_key >> 8) & 0xFF) * k;
    job.colorKey[2] = static_cast<float>(color_key & 0xFF) * k;
    job.colorKey[3] = static_cast<float>(color_key >> 24) * k;

    switch (filter & kFilterKindMask) {
        case kFilterPoint:
        case kFilterPointToo:
            return PointFilter(job);
        case kFilterLinear:
            return LinearFilter(job);
        case kFilterTriangle:
            return TriangleFilter(job);
        case kFilterBox:
            return BoxFilter(job);
        default:
            return kStatusFail;
    }
}

Status ResizeImage(SourceImage& image, std::uint32_t width, std::uint32_t height, std::uint32_t filter,
                   std::uint32_t color_key) {
    if (image.pixelKind != PixelKind::kFloatRgba) return kStatusInvalidArg;
    if (image.width == width && image.height == height) return kStatusOk;
    if ((filter & kFilterKindMask) == kFilterBox && filter <= kHighestFilterCode) {
        // The box filter halves the image: destination texel (x, y) lies no later in the buffer than
        // the source texels it reads, and later ones read only later texels, so it filters in place
        // (no second buffer, and the same result).
        const std::span<float> all(image.texels);
        if (std::uint64_t{width} * height * 4 > all.size()) return kStatusInvalidArg;
        const Status status = FilterImage(filter, color_key, all, image.width, image.height,
                                          all.first(std::size_t{width} * height * 4), width, height);
        if (!Succeeded(status)) return status;
        image.texels.resize(std::size_t{width} * height * 4);
        image.width = width;
        image.height = height;
        image.rowPitch = width * 16;
        return kStatusOk;
    }
    TexelBuffer resized;  // every filter writes it whole
    if (!TryResize(resized, std::uint64_t{width} * height * 4)) return kStatusOutOfMemory;
    const Status status =
        FilterImage(filter, color_key, image.texels, image.width, image.height, resized, width, height);
    if (!Succeeded(status)) return status;
    image.texels = std::move(resized);
    image.width = width;
    image.height = height;
    image.rowPitch = width * 16;
    return kStatusOk;
}

}  // namespace texture_image
