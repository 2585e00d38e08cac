// xbox_dxt_bench: encodes generated images to DXT1, DXT3 and DXT5 with our DXT encoder (without
// and with dithering) and with libsquish's cluster fit, decodes every result with our decoder
// and prints the RMSE (0-255 scale) and the encode throughput of each.
#include <squish.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "arc_tool/xbox_texture/dxt_encoder.h"
#include "arc_tool/xbox_texture/texel_convert.h"
#include "arc_tool/xbox_texture/xbox_format.h"

namespace xt = xbox_texture;

namespace {

constexpr std::uint32_t kSize = 256;

struct Image {
    std::string name;
    std::vector<float> rgba;  // kSize x kSize x 4
};

float Clamp01(float v) {
    return std::fmin(1.0f, std::fmax(0.0f, v));
}

Image Generate(const std::string& name,
               const std::function<void(std::uint32_t, std::uint32_t, float*)>& texel) {
    Image image{name, std::vector<float>(kSize * kSize * 4)};
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) texel(x, y, &image.rgba[(y * kSize + x) * 4]);
    }
    return image;
}

std::vector<Image> Images() {
    std::vector<Image> images;
    images.push_back(Generate("gradients", [](std::uint32_t x, std::uint32_t y, float* t) {
        t[0] = x / 255.0f, t[1] = y / 255.0f, t[2] = Clamp01(0.5f + 0.5f * std::sin((x + y) / 40.0f)),
        t[3] = 1;
    }));
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    images.push_back(Generate("noise", [&](std::uint32_t x, std::uint32_t y, float* t) {
        const float base = 0.3f + 0.4f * ((x / 32 + y / 32) % 2);
        t[0] = Clamp01(base + 0.25f * (unit(random) - 0.5f));
        t[1] = Clamp01(base * 0.8f + 0.25f * (unit(random) - 0.5f));
        t[2] = Clamp01(1 - base + 0.25f * (unit(random) - 0.5f));
        t[3] = 1;
    }));
    images.push_back(Generate("hard edges", [](std::uint32_t x, std::uint32_t y, float* t) {
        const bool a = ((x / 6) + (y / 9)) % 3 == 0, b = (x * x + y * y) % 4096 < 1800;
        t[0] = a ? 0.9f : 0.1f, t[1] = b ? 0.8f : 0.2f, t[2] = (a != b) ? 0.7f : 0.05f, t[3] = 1;
    }));
    images.push_back(Generate("alpha ramps", [](std::uint32_t x, std::uint32_t y, float* t) {
        t[0] = 0.2f + 0.6f * x / 255.0f, t[1] = 0.5f, t[2] = 0.8f - 0.6f * y / 255.0f;
        t[3] = Clamp01(0.5f + 0.5f * std::sin(x / 23.0f) * std::cos(y / 17.0f));
    }));
    return images;
}

struct Format {
    const char* name;
    std::uint32_t word;  // linear, little-endian blocks
    int squish_flags;
    std::uint32_t block_bytes;
    bool alpha;
};

double Rmse(const Image& image, const std::vector<std::uint8_t>& blocks, const Format& f) {
    std::vector<std::uint8_t> decoded(kSize * kSize * 16);
    xt::CopyXboxSurface(decoded, kSize * 16, kSize, kSize, xt::kFormatFloatRgba, {}, blocks,
                        kSize / 4 * f.block_bytes, f.word, std::nullopt, 0, 0.0f);
    double sum = 0;
    const int channels = f.alpha ? 4 : 3;
    for (std::uint32_t i = 0; i < kSize * kSize; ++i) {
        for (int c = 0; c < channels; ++c) {
            float v;
            std::memcpy(&v, &decoded[i * 16 + c * 4], 4);
            const double d = 255.0 * (v - image.rgba[i * 4 + c]);
            sum += d * d;
        }
    }
    return std::sqrt(sum / (double(kSize) * kSize * channels));
}

template <typename F>
double Seconds(int repeats, F&& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const Format formats[] = {{"DXT1", 0x1A200012, squish::kDxt1, 8, false},
                              {"DXT3", 0x1A200013, squish::kDxt3, 16, true},
                              {"DXT5", 0x1A200014, squish::kDxt5, 16, true}};
    std::printf("%-6s %-12s %10s %10s %10s %8s %8s %10s %10s\n", "format", "image", "squish", "ours",
                "ours+dith", "ours%", "dith%", "squish MP/s", "ours MP/s");
    double total_squish[3] = {}, total_ours[3] = {}, total_dither[3] = {};
    const double megapixels = kSize * kSize / 1e6;
    for (int fi = 0; fi < 3; ++fi) {
        const Format& f = formats[fi];
        for (const Image& image : Images()) {
            std::vector<std::uint8_t> bytes(kSize * kSize * 4);
            for (std::uint32_t i = 0; i < kSize * kSize * 4; ++i) {
                bytes[i] = static_cast<std::uint8_t>(std::lrint(Clamp01(image.rgba[i]) * 255.0f));
            }
            if (!f.alpha) {
                for (std::uint32_t i = 0; i < kSize * kSize; ++i) bytes[i * 4 + 3] = 255;
            }
            std::vector<float> source = image.rgba;
            if (!f.alpha) {
                for (std::uint32_t i = 0; i < kSize * kSize; ++i) source[i * 4 + 3] = 1.0f;
            }
            const std::span<const std::uint8_t> source_bytes(
                reinterpret_cast<const std::uint8_t*>(source.data()), source.size() * 4);
            const std::size_t out_size = kSize / 4 * kSize / 4 * f.block_bytes;
            std::vector<std::uint8_t> squished(out_size), ours(out_size), dithered(out_size);
            const double squish_time = Seconds(repeats, [&] {
                squish::CompressImage(bytes.data(), kSize, kSize, squished.data(),
                                      f.squish_flags | squish::kColourClusterFit);
            });
            auto encode = [&](std::vector<std::uint8_t>& out, std::uint32_t filter) {
                xt::EncodeDxtSurface(out, kSize / 4 * f.block_bytes, kSize, kSize, f.word, {}, source_bytes,
                                     kSize * 16, xt::kFormatFloatRgba, std::nullopt, filter, 0.5f, false);
            };
            const double our_time = Seconds(repeats, [&] { encode(ours, xt::kDxtFilterTriangle); });
            encode(dithered, xt::kDxtFilterTriangle | xt::kDxtFilterDither);
            const double rs = Rmse(image, squished, f), ro = Rmse(image, ours, f),
                         rd = Rmse(image, dithered, f);
            total_squish[fi] += rs * rs, total_ours[fi] += ro * ro, total_dither[fi] += rd * rd;
            std::printf("%-6s %-12s %10.3f %10.3f %10.3f %+7.1f%% %+7.1f%% %10.2f %10.2f\n", f.name,
                        image.name.c_str(), rs, ro, rd, 100 * (ro / rs - 1), 100 * (rd / rs - 1),
                        megapixels / squish_time, megapixels / our_time);
        }
    }
    for (int fi = 0; fi < 3; ++fi) {
        const double s = std::sqrt(total_squish[fi] / 4), o = std::sqrt(total_ours[fi] / 4),
                     d = std::sqrt(total_dither[fi] / 4);
        std::printf("%-6s %-12s %10.3f %10.3f %10.3f %+7.1f%% %+7.1f%%\n", formats[fi].name, "all", s, o, d,
                    100 * (o / s - 1), 100 * (d / s - 1));
    }
    return 0;
}
