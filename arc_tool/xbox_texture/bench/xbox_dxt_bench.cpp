// xbox_dxt_bench: encodes generated images to DXT1, DXT3 and DXT5 with our DXT encoder (without
// and with dithering) and with libsquish's cluster fit, decodes every result with our decoder
// and prints the RMSE (0-255 scale) and the encode throughput of each.
//
// Then the road-level figures: the real `tessary` beside this program turns a 2048 x 2048 TGA into
// an xbox DXT1 and DXT5 texture with its full mip chain (single-file mode), timed whole, with its
// peak memory (through /usr/bin/time), next to libsquish's range fit (one thread) and cluster fit
// on the same pixels. RMSE of the top level on the 0-255 scale.
//
//   xbox_dxt_bench [repeats=3] [road repeats=3, 0 for none]
#include <squish.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "arc_tool/texture_image/tga_writer.h"
#include "arc_tool/xbox_texture/dxt_encoder.h"
#include "arc_tool/xbox_texture/endian_swap.h"
#include "arc_tool/xbox_texture/texel_convert.h"
#include "arc_tool/xbox_texture/tiling.h"
#include "arc_tool/xbox_texture/xbox_format.h"
#include "platform/platform.h"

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
    bool road;  // has road-level figures too
};

constexpr Format kFormats[] = {{"DXT1", 0x1A200012, squish::kDxt1, 8, false, true},
                               {"DXT3", 0x1A200013, squish::kDxt3, 16, true, false},
                               {"DXT5", 0x1A200014, squish::kDxt5, 16, true, true}};

// RMSE (0-255) of the decoded little-endian blocks of a size x size image, over RGB or RGBA;
// error(v, i) gives the error (0-255) of the decoded value v of channel value i (texel x 4 + channel).
template <typename Error>
double Rmse(const std::vector<std::uint8_t>& blocks, std::uint32_t size, const Format& f, Error error) {
    std::vector<std::uint8_t> decoded(std::size_t{size} * size * 16);
    xt::CopyXboxSurface(decoded, size * 16, size, size, xt::kFormatFloatRgba, {}, blocks,
                        size / 4 * f.block_bytes, f.word, std::nullopt, 0, 0.0f);
    double sum = 0;
    const int channels = f.alpha ? 4 : 3;
    for (std::size_t i = 0; i < std::size_t{size} * size; ++i) {
        for (int c = 0; c < channels; ++c) {
            float v;
            std::memcpy(&v, &decoded[i * 16 + c * 4], 4);
            const double d = error(v, i * 4 + c);
            sum += d * d;
        }
    }
    return std::sqrt(sum / (double(size) * size * channels));
}

// Against the float texels of a generated image.
double Rmse(const Image& image, const std::vector<std::uint8_t>& blocks, const Format& f) {
    return Rmse(blocks, kSize, f, [&](float v, std::size_t i) { return 255.0 * (v - image.rgba[i]); });
}

template <typename F>
double Seconds(int repeats, F&& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

// ---- Road-level figures ----

constexpr std::uint32_t kRoadSize = 2048;
constexpr std::uint32_t kRoadLevels = 12;  // the full chain of 2048 x 2048

// Value noise of several octaves (fBm) on a kRoadSize square, 0..1; `roughness` is the weight
// each finer octave keeps.
std::vector<float> Fbm(std::uint32_t seed, int octaves, float roughness) {
    std::vector<float> out(std::size_t{kRoadSize} * kRoadSize, 0.0f);
    std::mt19937 random(seed);
    float amplitude = 1.0f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        const std::uint32_t cells = 4u << o, step = kRoadSize / cells;
        std::vector<float> lattice(std::size_t{cells + 1} * (cells + 1));
        for (float& v : lattice) v = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        for (std::uint32_t y = 0; y < kRoadSize; ++y) {
            const std::uint32_t cy = y / step;
            float fy = float(y % step) / step;
            fy = fy * fy * (3 - 2 * fy);
            for (std::uint32_t x = 0; x < kRoadSize; ++x) {
                const std::uint32_t cx = x / step;
                float fx = float(x % step) / step;
                fx = fx * fx * (3 - 2 * fx);
                auto at = [&](std::uint32_t i, std::uint32_t j) {
                    return lattice[std::size_t{j} * (cells + 1) + i];
                };
                const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * fx;
                const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * fx;
                out[std::size_t{y} * kRoadSize + x] += amplitude * (top + (bottom - top) * fy);
            }
        }
        total += amplitude;
        amplitude *= roughness;
    }
    for (float& v : out) v /= total;
    return out;
}

// 8-bit RGBA pixels (red, green, blue, alpha) of a noisy and of a smoother, photo-like image,
// opaque or with an alpha channel of its own.
std::vector<std::uint8_t> RoadImage(bool noisy, bool alpha) {
    const int octaves = noisy ? 9 : 6;
    const float roughness = noisy ? 0.7f : 0.45f;
    const auto a = Fbm(1, octaves, roughness), b = Fbm(2, octaves, roughness), c = Fbm(3, octaves, roughness),
               d = Fbm(4, 5, 0.5f);
    std::vector<std::uint8_t> rgba(std::size_t{kRoadSize} * kRoadSize * 4);
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lrint(Clamp01(v) * 255.0f)); };
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Colours mostly along one hue, as in photographs, with the other channels for detail.
        const float l = 1.6f * (a[i] - 0.5f) + 0.5f;
        rgba[i * 4 + 0] = byte(l * 0.9f + 0.25f * (b[i] - 0.5f) + 0.08f);
        rgba[i * 4 + 1] = byte(l * 0.8f + 0.15f * (c[i] - 0.5f) + 0.05f);
        rgba[i * 4 + 2] = byte(l * 0.6f + 0.3f * (b[i] - c[i]) + 0.1f);
        rgba[i * 4 + 3] = alpha ? byte(2.0f * (d[i] - 0.5f) + 0.5f) : 255;
    }
    return rgba;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Against 8-bit pixels of the road size (red, green, blue, alpha).
double Rmse(const std::vector<std::uint8_t>& rgba, const std::vector<std::uint8_t>& blocks, const Format& f) {
    return Rmse(blocks, kRoadSize, f, [&](float v, std::size_t i) { return 255.0 * v - rgba[i]; });
}

// libsquish, one block at a time on this thread.
std::vector<std::uint8_t> Squish(const std::vector<std::uint8_t>& rgba, int flags,
                                 std::uint32_t block_bytes) {
    const std::uint32_t blocks = kRoadSize / 4;
    std::vector<std::uint8_t> out(std::size_t{blocks} * blocks * block_bytes);
    std::uint8_t texels[64];
    for (std::uint32_t by = 0; by < blocks; ++by) {
        for (std::uint32_t bx = 0; bx < blocks; ++bx) {
            for (std::uint32_t r = 0; r < 4; ++r)
                std::memcpy(texels + r * 16, &rgba[((std::size_t{by} * 4 + r) * kRoadSize + bx * 4) * 4], 16);
            squish::Compress(texels, &out[(std::size_t{by} * blocks + bx) * block_bytes], flags);
        }
    }
    return out;
}

struct RoadRun {
    double seconds = 1e9;
    long peak_kb = 0;
    std::vector<std::uint8_t> top;  // level 0 as little-endian blocks in plain rows
};

// An RE5 xbox texture of the road's size, format and levels, its level data zero: the texture
// that the TGA and its info text are turned back into.
std::vector<std::uint8_t> RoadTexture(std::uint32_t textype, std::uint32_t block_bytes) {
    const auto put32 = [](std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    const std::uint32_t first_offset = 44 + 4 * (kRoadLevels - 1);
    std::vector<std::uint8_t> tex(first_offset, 0);
    tex[1] = 'X', tex[2] = 'E', tex[3] = 'T';
    tex[8] = static_cast<std::uint8_t>(kRoadLevels);
    tex[12] = kRoadSize >> 8, tex[14] = kRoadSize >> 8;  // width and height, big-endian
    put32(tex, 20, textype);
    std::uint32_t offset = first_offset;
    for (std::uint32_t level = 0; level < kRoadLevels; ++level) {
        put32(tex, 40 + 4 * level, offset);
        const std::uint32_t blocks = std::max(1u, (kRoadSize >> level) / 4);
        offset += blocks * blocks * block_bytes;
    }
    // Room for the top level once more, as the tiled layout may round the small levels up.
    tex.resize(offset + std::size_t{kRoadSize / 4} * (kRoadSize / 4) * block_bytes, 0);
    return tex;
}

// The texture's TGA and info text beside an RE5 TEX file of that size and format, converted by
// `tessary` in single-file mode; best time of `repeats`.
RoadRun RunRoad(const std::filesystem::path& folder, const std::vector<std::uint8_t>& rgba,
                const char* format, std::uint32_t block_bytes, int repeats) {
    std::vector<std::uint8_t> bgra(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        bgra[i] = rgba[i + 2], bgra[i + 1] = rgba[i + 1], bgra[i + 2] = rgba[i], bgra[i + 3] = rgba[i + 3];
    }
    WriteFile(folder / "road.tga", texture_image::EncodeTga32(kRoadSize, kRoadSize, bgra));
    // The RE5 types of DXT1 and DXT5.
    const std::uint32_t textype = std::string_view(format) == "DXT1" ? 0x52 : 0x54;
    const std::string text = "TEX\r\nWidth=2048\r\nHeight=2048\r\nFormat=" + std::string(format) +
                             "\r\nMips=" + std::to_string(kRoadLevels) +
                             "\r\nTextype=" + std::to_string(textype) + "\r\n";
    WriteFile(folder / "road.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::vector<std::uint8_t> texture = RoadTexture(textype, block_bytes);
    const std::uint32_t first_offset = 44 + 4 * (kRoadLevels - 1);
    const std::string tessary = platform::from_path(platform::executable_path().parent_path() / "tessary");
    RoadRun run;
    for (int i = 0; i < repeats; ++i) {
        WriteFile(folder / "road.tex", texture);
        platform::ChildOptions options;
        options.out = platform::Output::discard;
        options.err = platform::Output::capture;
        const auto start = std::chrono::steady_clock::now();
        const platform::ChildResult result = platform::run_child(
            {"/usr/bin/time", "-f", "%M", tessary, "-texre5", platform::from_path(folder / "road.tga")},
            options);
        run.seconds = std::min(
            run.seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!result.started) {
            std::fprintf(stderr, "Cannot run %s through /usr/bin/time\n", tessary.c_str());
            std::exit(1);
        }
        const std::size_t line = result.output.find_last_of('\n', result.output.size() - 2);
        run.peak_kb = std::max(run.peak_kb,
                               std::atol(result.output.c_str() + (line == std::string::npos ? 0 : line + 1)));
    }
    const std::vector<std::uint8_t> tex = ReadFile(folder / "road.tex");
    const std::uint32_t blocks = kRoadSize / 4;
    run.top.resize(std::size_t{blocks} * blocks * block_bytes);
    if (tex.size() <= first_offset ||
        xt::UntileXboxSurface(run.top, blocks * block_bytes, {}, std::span(tex).subspan(first_offset), blocks,
                              blocks, std::nullopt, block_bytes) != xt::kStatusOk) {
        std::fprintf(stderr, "tessary wrote no texture\n");
        std::exit(1);
    }
    // The texture keeps 16-bit words byte-swapped (endian 1): back to little-endian blocks.
    xt::SwapBytes(run.top.data(), run.top.data(), run.top.size(), xt::kSwap8In16);
    return run;
}

void RoadFigures(int repeats) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "xbox_dxt_bench";
    std::filesystem::create_directories(folder);
    // tessary writes its log in the folder it runs in: this one, not the caller's.
    const std::filesystem::path caller_folder = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::printf("\n2048 x 2048, %u levels: %s through tessary, libsquish on one thread\n", kRoadLevels,
                "TGA -> TEX");
    std::printf("%-6s %-12s %10s %10s %10s %8s %10s %10s %10s %10s\n", "format", "image", "tessary s",
                "range s", "cluster s", "MiB peak", "RMSE", "range", "cluster", "vs cluster");
    for (const Format& f : kFormats) {
        if (!f.road) continue;
        for (bool noisy : {true, false}) {
            const std::vector<std::uint8_t> rgba = RoadImage(noisy, f.alpha);
            const RoadRun road = RunRoad(folder, rgba, f.name, f.block_bytes, repeats);
            std::vector<std::uint8_t> range, cluster;
            const double range_time = Seconds(
                1, [&] { range = Squish(rgba, f.squish_flags | squish::kColourRangeFit, f.block_bytes); });
            const double cluster_time = Seconds(1, [&] {
                cluster = Squish(rgba, f.squish_flags | squish::kColourClusterFit, f.block_bytes);
            });
            const double ours = Rmse(rgba, road.top, f), rr = Rmse(rgba, range, f),
                         rc = Rmse(rgba, cluster, f);
            std::printf("%-6s %-12s %10.2f %10.2f %10.2f %8.1f %10.3f %10.3f %10.3f %+9.1f%%\n", f.name,
                        noisy ? "noisy fBm" : "smooth", road.seconds, range_time, cluster_time,
                        road.peak_kb / 1024.0, ours, rr, rc, 100 * (ours / rc - 1));
            std::fflush(stdout);
        }
    }
    std::filesystem::current_path(caller_folder);
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int road_repeats = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;  // 0: no road figures
    std::printf("%-6s %-12s %10s %10s %10s %8s %8s %10s %10s\n", "format", "image", "squish", "ours",
                "ours+dith", "ours%", "dith%", "squish MP/s", "ours MP/s");
    double total_squish[3] = {}, total_ours[3] = {}, total_dither[3] = {};
    const double megapixels = kSize * kSize / 1e6;
    for (int fi = 0; fi < 3; ++fi) {
        const Format& f = kFormats[fi];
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
        std::printf("%-6s %-12s %10.3f %10.3f %10.3f %+7.1f%% %+7.1f%%\n", kFormats[fi].name, "all", s, o, d,
                    100 * (o / s - 1), 100 * (d / s - 1));
    }
    if (road_repeats > 0) RoadFigures(road_repeats);
    return 0;
}
