// The DXT encoder.
//
// Colour endpoints: stb_dxt gives a first pair from the block's principal axis and one
// least-squares step (the second step of its high-quality mode is left out: ours below do the same
// against the exact palette); they are then refined against the palette our own decoder builds
// (exact thirds): single 5/6-bit steps of each endpoint channel the way the error falls, and the
// least-squares pair of the texels' present colours, until neither lowers the block's squared
// error, at most four passes (later passes change no block of a natural image). Alpha blocks try
// both of their palette modes.
// With dithering, four tenths of each texel's quantisation error are diffused
// (Floyd-Steinberg weights) into the texels of its block not yet encoded; no error crosses into
// another block, so every block is encoded on its own.
#include "arc_tool/xbox_texture/dxt_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "arc_tool/byte_order.h"
#include "arc_tool/xbox_texture/block_codecs.h"
#include "arc_tool/xbox_texture/work_surface.h"
#include "arc_tool/xbox_texture/xbox_format.h"

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace xbox_texture {
namespace {

using detail::WorkSurface;

struct Rgb {
    float r = 0, g = 0, b = 0;
};

float Saturate(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lrint(Saturate(v) * 255.0f));
}

float Distance(const Rgb& a, const Rgb& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// An endpoint as its three fields.
struct Endpoint {
    int r = 0, g = 0, b = 0;  // 5, 6, 5 bits

    std::uint16_t Word() const { return static_cast<std::uint16_t>((r << 11) | (g << 5) | b); }
    static Endpoint FromWord(std::uint16_t w) { return Endpoint{w >> 11, (w >> 5) & 63, w & 31}; }
    Rgb Colour() const { return Rgb{r / 31.0f, g / 63.0f, b / 31.0f}; }
};

Rgb Lerp(const Rgb& a, const Rgb& b, float f) {
    return Rgb{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// The palette the decoder builds for c0, c1: four colours when c0 > c1, else three (index 3 is
// transparent black, never chosen here). Its colours lie on one line, c0 at step 0 and c1 at the
// last step.
struct PaletteLine {
    Rgb a, c;  // the colours of c0 and c1
    bool four;
    int last_step;
    float step_fraction;  // the share of c1 in one step
    float dr, dg, db;     // c1 - c0
    float scale;          // steps over the squared length of the line; 0 when c0 and c1 are one colour

    PaletteLine(Endpoint e0, Endpoint e1)
        : a(e0.Colour()),
          c(e1.Colour()),
          four(e0.Word() > e1.Word()),
          last_step(four ? 3 : 2),
          step_fraction(four ? 1.0f / 3.0f : 0.5f),
          dr(c.r - a.r),
          dg(c.g - a.g),
          db(c.b - a.b) {
        const float length = dr * dr + dg * dg + db * db;
        scale = length > 0 ? static_cast<float>(last_step) / length : 0.0f;
    }

    // The share of c1 in the palette colour whose step is nearest the projection onto the line of
    // the texel p - c0, limited to the palette's ends (|t| stays far below 2^31: the length of a
    // pair that differs is at least a 6-bit step).
    float Step(float pr, float pg, float pb) const {
        const int k = static_cast<int>((pr * dr + pg * dg + pb * db) * scale + 0.5f);
        return static_cast<float>(std::min(std::max(k, 0), last_step)) * step_fraction;
    }

    // The palette's colours, in the decoder's order; gives how many.
    int Palette(Rgb palette[4]) const {
        palette[0] = a;
        palette[1] = c;
        palette[2] = Lerp(a, c, step_fraction);
        if (!four) return 3;
        palette[3] = Lerp(a, c, 2.0f / 3.0f);
        return 4;
    }
};

// The texels of one block that an endpoint search looks at.
struct ColourBlock {
    std::uint16_t fit = 0;  // texels that take part in the endpoint search
    // The texels channel by channel, with weight 1 for the fitted ones and 0 for the others.
    float r[16], g[16], b[16], weight[16];
};

// The squared error of the block's fitted texels against the palette of c0, c1. The palette's
// colours lie on one line, so each texel's nearest colour is the one nearest its projection onto
// that line: one projection a texel instead of a distance to every colour. (Written for the
// compiler to do four or more texels at once.)
float BlockError(const ColourBlock& block, Endpoint e0, Endpoint e1) {
    const PaletteLine line(e0, e1);
    float errors[16];
    for (int i = 0; i < 16; ++i) {
        const float pr = block.r[i] - line.a.r, pg = block.g[i] - line.a.g, pb = block.b[i] - line.a.b;
        const float f = line.Step(pr, pg, pb);
        const float er = pr - f * line.dr, eg = pg - f * line.dg, eb = pb - f * line.db;
        errors[i] = block.weight[i] * (er * er + eg * eg + eb * eb);
    }
    float total = 0;
    for (int i = 0; i < 16; ++i) total += errors[i];
    return total;
}

// One look at the block's texels against the palette of c0, c1, each texel kept at the palette
// colour nearest it now:
// - `direction`: which way each endpoint channel should move to lower the block's error, the sign
//   of minus the error's slope, from each texel's residual (the texel's share of c0 and c1 in its
//   colour weighs it). Order: c0 red, green, blue, c1 red, green, blue.
// - n0, n1: the endpoints that fit the block best in the least-squares sense, rounded to 5, 6, 5
//   bits. False when the texels all take one colour (nothing to solve; n0, n1 untouched).
bool DescentAndLeastSquares(const ColourBlock& block, Endpoint e0, Endpoint e1, int (&direction)[6],
                            Endpoint& n0, Endpoint& n1) {
    const PaletteLine line(e0, e1);
    float slope[6] = {0, 0, 0, 0, 0, 0};
    float aa = 0, ab = 0, bb = 0;
    Rgb pa{}, pb{};
    for (int i = 0; i < 16; ++i) {
        const float pr = block.r[i] - line.a.r, pg = block.g[i] - line.a.g, pbl = block.b[i] - line.a.b;
        const float f = line.Step(pr, pg, pbl);
        const float w = block.weight[i], g = 1 - f;
        const float er = w * (pr - f * line.dr), eg = w * (pg - f * line.dg), eb = w * (pbl - f * line.db);
        slope[0] += g * er, slope[1] += g * eg, slope[2] += g * eb;
        slope[3] += f * er, slope[4] += f * eg, slope[5] += f * eb;
        aa += w * g * g, ab += w * g * f, bb += w * f * f;
        pa.r += w * g * block.r[i], pa.g += w * g * block.g[i], pa.b += w * g * block.b[i];
        pb.r += w * f * block.r[i], pb.g += w * f * block.g[i], pb.b += w * f * block.b[i];
    }
    for (int k = 0; k < 6; ++k) direction[k] = slope[k] > 0 ? 1 : slope[k] < 0 ? -1 : 0;
    const float det = aa * bb - ab * ab;
    if (!(std::fabs(det) > 1e-6f)) return false;
    auto field = [](float v, int limit) {
        return static_cast<int>(std::lrint(std::clamp(v, 0.0f, 1.0f) * static_cast<float>(limit)));
    };
    const float inv = 1.0f / det;
    n0 = Endpoint{field((bb * pa.r - ab * pb.r) * inv, 31), field((bb * pa.g - ab * pb.g) * inv, 63),
                  field((bb * pa.b - ab * pb.b) * inv, 31)};
    n1 = Endpoint{field((aa * pb.r - ab * pa.r) * inv, 31), field((aa * pb.g - ab * pa.g) * inv, 63),
                  field((aa * pb.b - ab * pa.b) * inv, 31)};
    return true;
}

// Moves single steps of the endpoint channels while that lowers the block's error: each pass tries
// every channel one step the way the error falls. With
// `three_colours` the pair is kept in the three-colour order (c0 <= c1), else in four-colour
// order (c0 > c1 whenever the two differ).
void RefineEndpoints(const ColourBlock& block, Endpoint& e0, Endpoint& e1, bool three_colours) {
    auto ordered = [&](Endpoint& a, Endpoint& b) {
        if (three_colours ? a.Word() > b.Word() : a.Word() < b.Word()) std::swap(a, b);
    };
    ordered(e0, e1);
    float best = BlockError(block, e0, e1);
    auto try_step = [&](int which, int step) {
        Endpoint a = e0, b = e1;
        Endpoint& e = which < 3 ? a : b;
        int* field = which % 3 == 0 ? &e.r : which % 3 == 1 ? &e.g : &e.b;
        const int limit = which % 3 == 1 ? 63 : 31;
        *field += step;
        if (*field < 0 || *field > limit) return false;
        ordered(a, b);
        const float error = BlockError(block, a, b);
        if (!(error < best)) return false;
        best = error;
        e0 = a;
        e1 = b;
        return true;
    };
    for (int pass = 0; pass < 4 && best > 0; ++pass) {
        bool improved = false;
        int direction[6];
        Endpoint n0, n1;
        const bool solved = DescentAndLeastSquares(block, e0, e1, direction, n0, n1);
        for (int which = 0; which < 6; ++which) {
            if (direction[which] != 0) improved |= try_step(which, direction[which]);
        }
        // The least-squares endpoints of the texels' present colours: a jump where single steps
        // would take long, or would stop at a pair no single step improves.
        if (solved) {
            ordered(n0, n1);
            const float error = BlockError(block, n0, n1);
            if (error < best) {
                best = error;
                e0 = n0;
                e1 = n1;
                improved = true;
            }
        }
        if (!improved) break;
    }
}

// Error diffusion within one block: the error carried into each of its texels. Errors stay in
// their block, so that blocks can be encoded in any order, on any thread, with the same result.
struct Diffusion {
    // Four tenths of the error travel on: within a block of 4 x 4 texels more adds noise that
    // costs more than the banding it removes.
    static constexpr float kStrength = 0.4f;
    RgbaF error[16] = {};

    // Spreads the error of texel i to the texels of the block not yet encoded; a share that would
    // go down and to the left out of the block goes straight down instead.
    void Spread(int i, float er, float eg, float eb, float ea) {
        const int x = i % 4, y = i / 4;
        auto add = [&](int tx, int ty, float w) {
            if (tx < 0 && ty > y) tx = x;
            if (tx < 0 || tx > 3 || ty > 3) return;
            RgbaF& e = error[ty * 4 + tx];
            e.r += er * w, e.g += eg * w, e.b += eb * w, e.a += ea * w;
        };
        er *= kStrength, eg *= kStrength, eb *= kStrength, ea *= kStrength;
        add(x + 1, y, 7.0f / 16);
        add(x - 1, y + 1, 3.0f / 16);
        add(x, y + 1, 5.0f / 16);
        add(x + 1, y + 1, 1.0f / 16);
    }
};

// One colour block (8 bytes) from 16 texels; `transparent` marks the texels of a DXT1 block
// that become transparent (three-colour block).
void EncodeColourBlock(const RgbaF (&texels)[16], std::uint16_t valid, std::uint16_t transparent, bool dither,
                       Diffusion& diffusion, std::uint8_t* out) {
    ColourBlock block;
    const bool three_colours = transparent != 0;
    block.fit = static_cast<std::uint16_t>(valid & ~transparent);
    if (block.fit == 0) {
        // Nothing to fit: every valid texel is transparent.
        std::memset(out, 0, 4);
        byte_order::StoreLe32(out + 4, 0xFFFFFFFFu);
        return;
    }
    int first = 0;
    while (!(block.fit >> first & 1)) ++first;
    unsigned char rgba[64];
    for (int i = 0; i < 16; ++i) {
        const int k = (block.fit >> i & 1) ? i : first;  // others copy a fitted texel
        block.r[i] = Saturate(texels[i].r);
        block.g[i] = Saturate(texels[i].g);
        block.b[i] = Saturate(texels[i].b);
        block.weight[i] = (block.fit >> i & 1) ? 1.0f : 0.0f;
        rgba[4 * i + 0] = ToByte(texels[k].r);
        rgba[4 * i + 1] = ToByte(texels[k].g);
        rgba[4 * i + 2] = ToByte(texels[k].b);
        rgba[4 * i + 3] = 255;
    }
    unsigned char first_try[8];
    stb_compress_dxt_block(first_try, rgba, 0, 0);
    Endpoint e0 = Endpoint::FromWord(byte_order::LoadLe16(first_try));
    Endpoint e1 = Endpoint::FromWord(byte_order::LoadLe16(first_try + 2));
    RefineEndpoints(block, e0, e1, three_colours);
    if (!three_colours && e0.Word() == e1.Word()) {
        // One colour: keep four-colour order with a neighbour as c1; index 0 carries the colour.
        if (e0.Word() > 0) {
            e1 = Endpoint::FromWord(static_cast<std::uint16_t>(e0.Word() - 1));
        } else {
            e0 = Endpoint::FromWord(1);
        }
    }
    Rgb palette[4];
    const int n = PaletteLine(e0, e1).Palette(palette);
    std::uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        std::uint32_t index = 0;
        if (transparent >> i & 1) {
            index = 3;
        } else {
            Rgb value{block.r[i], block.g[i], block.b[i]};
            if (dither && (valid >> i & 1)) {
                const RgbaF& carried = diffusion.error[i];
                value = Rgb{Saturate(value.r + carried.r), Saturate(value.g + carried.g),
                            Saturate(value.b + carried.b)};
            }
            float best = Distance(value, palette[0]);
            for (int k = 1; k < n; ++k) {
                const float d = Distance(value, palette[k]);
                if (d < best) best = d, index = static_cast<std::uint32_t>(k);
            }
            if (dither && (valid >> i & 1)) {
                diffusion.Spread(i, value.r - palette[index].r, value.g - palette[index].g,
                                 value.b - palette[index].b, 0);
            }
        }
        indices |= index << (2 * i);
    }
    byte_order::StoreLe16(out, e0.Word());
    byte_order::StoreLe16(out + 2, e1.Word());
    byte_order::StoreLe32(out + 4, indices);
}

// Explicit 4-bit alpha (8 bytes).
void EncodeExplicitAlpha(const float (&alpha)[16], std::uint16_t valid, bool dither, Diffusion& diffusion,
                         std::uint8_t* out) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        const bool spread = dither && (valid >> i & 1);
        const float value = Saturate(alpha[i] + (spread ? diffusion.error[i].a : 0.0f));
        const long q = std::lrint(value * 15.0f);
        if (spread) diffusion.Spread(i, 0, 0, 0, value - static_cast<float>(q) / 15.0f);
        bits |= static_cast<std::uint64_t>(q) << (4 * i);
    }
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// An alpha block (8 bytes): both palette modes are tried, the one with less error is kept.
void EncodeAlphaBlock(const float (&alpha)[16], std::uint16_t valid, bool dither, Diffusion& diffusion,
                      std::uint8_t* out) {
    float values[16];
    int lo = 255, hi = 0, lo_inner = 255, hi_inner = 0;
    for (int i = 0; i < 16; ++i) {
        values[i] = Saturate(alpha[i] + ((dither && (valid >> i & 1)) ? diffusion.error[i].a : 0.0f));
        if (!(valid >> i & 1)) continue;
        const int q = ToByte(values[i]);
        lo = std::min(lo, q), hi = std::max(hi, q);
        if (q != 0 && q != 255) lo_inner = std::min(lo_inner, q), hi_inner = std::max(hi_inner, q);
    }
    if (lo > hi) lo = hi = 0;
    auto indices_for = [&](std::uint8_t a0, std::uint8_t a1, std::uint8_t(&idx)[16]) {
        const std::array<float, 8> palette = AlphaBlockPalette(a0, a1);
        float total = 0;
        for (int i = 0; i < 16; ++i) {
            int best = 0;
            float best_error = 2;
            for (int k = 0; k < 8; ++k) {
                const float d = (values[i] - palette[k]) * (values[i] - palette[k]);
                if (d < best_error) best_error = d, best = k;
            }
            idx[i] = static_cast<std::uint8_t>(best);
            if (valid >> i & 1) total += best_error;
        }
        return total;
    };
    std::uint8_t a0 = static_cast<std::uint8_t>(hi), a1 = static_cast<std::uint8_t>(lo);
    std::uint8_t idx[16];
    float error = indices_for(a0, a1, idx);
    if (lo_inner <= hi_inner) {
        // Six interpolated values between the inner extremes, with 0 and 1 exact.
        std::uint8_t other[16];
        const auto b0 = static_cast<std::uint8_t>(lo_inner), b1 = static_cast<std::uint8_t>(hi_inner);
        const float other_error = indices_for(b0, b1, other);
        if (other_error < error) {
            error = other_error, a0 = b0, a1 = b1;
            std::memcpy(idx, other, sizeof idx);
        }
    }
    const std::array<float, 8> palette = AlphaBlockPalette(a0, a1);
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        bits |= std::uint64_t{idx[i]} << (3 * i);
        if (dither && (valid >> i & 1)) {
            diffusion.Spread(i, 0, 0, 0, values[i] - palette[idx[i]]);
        }
    }
    out[0] = a0;
    out[1] = a1;
    for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void EncodeYuvRow(const WorkSurface& work, std::uint32_t y, std::uint32_t number, bool yuv,
                  std::uint8_t* out) {
    constexpr float a = 1.1643835f, b = 1.5960271f, c = 0.3917616f, d = 0.8129681f, e = 2.017231f;
    for (std::uint32_t x = 0; x + 1 < work.width + 1 && x < work.width; x += 2) {
        const RgbaF& t0 = work.At(x, y);
        const RgbaF& t1 = work.At(std::min(x + 1, work.width - 1), y);
        std::uint8_t ys[2], u, v;
        if (yuv) {
            float us = 0, vs = 0;
            const RgbaF* pair[2] = {&t0, &t1};
            for (int i = 0; i < 2; ++i) {
                const float r = Saturate(pair[i]->r), g = Saturate(pair[i]->g), bl = Saturate(pair[i]->b);
                const float yp = (g + (c / e) * bl + (d / b) * r) / (a * (1 + c / e + d / b));
                us += (bl - a * yp) / e;
                vs += (r - a * yp) / b;
                ys[i] = ToByte(yp + 16.0f / 255);
            }
            u = ToByte(us / 2 + 128.0f / 255);
            v = ToByte(vs / 2 + 128.0f / 255);
        } else {
            ys[0] = ToByte(t0.g);
            ys[1] = ToByte(t1.g);
            u = ToByte((Saturate(t0.b) + Saturate(t1.b)) / 2);
            v = ToByte((Saturate(t0.r) + Saturate(t1.r)) / 2);
        }
        std::uint8_t* block = out + std::size_t{x / 2} * 4;
        if (number == kFormatUyvy) {
            block[2] = ys[0], block[3] = u, block[0] = ys[1], block[1] = v;
        } else {
            block[3] = ys[0], block[2] = u, block[1] = ys[1], block[0] = v;
        }
    }
}

}  // namespace

namespace detail {

void EncodeDxtWork(const WorkSurface& work, std::uint32_t valid_width, std::uint32_t valid_height,
                   std::uint32_t format_number, std::uint32_t filter, float alpha_threshold,
                   bool premultiplied, bool yuv_alternative, std::uint8_t* out, std::size_t pitch) {
    const std::uint32_t number = format_number & 0x3F;
    if (number == kFormatYuy2 || number == kFormatUyvy) {
        for (std::uint32_t y = 0; y < work.height; ++y)
            EncodeYuvRow(work, y, number, yuv_alternative, out + y * pitch);
        return;
    }
    // The triangle pre-filter leaves an image at its own size as it is: nothing to do here.
    const bool dxt1 = number == kFormatDxt1 || number == kFormatDxt1As16;
    const bool dxt3 = number == kFormatDxt2_3 || number == kFormatDxt2_3As16;
    const bool dxt5 = number == kFormatDxt4_5 || number == kFormatDxt4_5As16;
    for (std::uint32_t by = 0; by < work.height / 4; ++by) {
        for (std::uint32_t bx = 0; bx < work.width / 4; ++bx) {
            RgbaF texels[16];
            float alpha[16];
            std::uint16_t valid = 0, transparent = 0;
            for (std::uint32_t i = 0; i < 16; ++i) {
                const std::uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                texels[i] = work.At(x, y);
                if (premultiplied) {
                    const float a = Saturate(texels[i].a);
                    texels[i].r *= a, texels[i].g *= a, texels[i].b *= a;
                }
                alpha[i] = texels[i].a;
                if (x < valid_width && y < valid_height)
                    valid = static_cast<std::uint16_t>(valid | (1u << i));
                if (dxt1 && !(texels[i].a > alpha_threshold))
                    transparent = static_cast<std::uint16_t>(transparent | (1u << i));
            }
            if (dxt1 && (transparent & valid) == 0) transparent = 0;  // opaque where it counts: four colours
            std::uint8_t* block =
                out + std::size_t{by} * pitch +
                std::size_t{bx} * (dxt1 || number == kFormatDxt3a || number == kFormatDxt5a ? 8 : 16);
            Diffusion diffusion;
            const bool dither = (filter & kDxtFilterDither) != 0;
            if (number == kFormatDxt3a) {
                EncodeExplicitAlpha(alpha, valid, dither, diffusion, block);
            } else if (number == kFormatDxt5a) {
                EncodeAlphaBlock(alpha, valid, dither, diffusion, block);
            } else if (dxt1) {
                EncodeColourBlock(texels, valid, transparent, dither, diffusion, block);
            } else {
                if (dxt3) EncodeExplicitAlpha(alpha, valid, dither, diffusion, block);
                if (dxt5) EncodeAlphaBlock(alpha, valid, dither, diffusion, block);
                EncodeColourBlock(texels, valid, 0, dither, diffusion, block + 8);
            }
        }
    }
}

}  // namespace detail

Status EncodeDxtSurface(std::span<std::uint8_t> destination, std::uint32_t destination_pitch,
                        std::uint32_t width, std::uint32_t height, std::uint32_t destination_format,
                        Point destination_point, std::span<const std::uint8_t> source,
                        std::uint32_t source_pitch, std::uint32_t source_format,
                        std::optional<Rect> source_rect, std::uint32_t filter, float alpha_threshold,
                        bool premultiplied) {
    const std::uint32_t number = FormatNumber(destination_format);
    switch (number) {
        case kFormatDxt1:
        case kFormatDxt2_3:
        case kFormatDxt4_5:
        case kFormatDxt1As16:
        case kFormatDxt2_3As16:
        case kFormatDxt4_5As16:
        case kFormatDxt3a:
        case kFormatDxt5a:
        case kFormatYuy2:
        case kFormatUyvy:
            break;
        default:
            return kStatusNotImplemented;
    }
    std::uint32_t flags = 0;
    if (!(filter & kDxtFilterDither)) flags |= kCopyNoDither;
    if (premultiplied) flags |= kCopyPremultiplyDestination;
    // The YUV formats in their plain swizzle take the Y'UV form, the others the raw bytes.
    if ((number == kFormatYuy2 || number == kFormatUyvy) &&
        FormatSwizzle(destination_format, 0) == kSwizzleX) {
        flags |= kCopyYuvAlternative;
    }
    return CompressXboxBlocks(destination, destination_pitch, width, height,
                              WithFormatEndian(destination_format, 0), destination_point, source,
                              source_pitch, source_format, source_rect, flags, alpha_threshold);
}

}  // namespace xbox_texture
