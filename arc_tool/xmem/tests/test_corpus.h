// Generated inputs for the codec's tests and benchmark: text, binary structures, noise and
// repeats, each made from a fixed seed so that every run sees the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace xmem::test {

using Bytes = std::vector<std::uint8_t>;

// Words drawn with a skewed frequency, with punctuation and line breaks: compresses like prose.
inline Bytes make_text(std::size_t size, std::uint32_t seed = 1) {
    static const char* const words[] = {
        "the",    "archive", "of",      "entry", "texture", "model",  "and",     "stage",
        "player", "to",      "a",       "file",  "header",  "offset", "size",    "compressed",
        "frame",  "window",  "match",   "in",    "is",      "for",    "with",    "data",
        "block",  "table",   "version", "name",  "value",   "list",   "quickly", "between",
        "render", "motion",  "effect",  "sound", "camera",  "light",  "shadow",  "mesh"};
    constexpr std::size_t word_count = sizeof(words) / sizeof(words[0]);
    std::mt19937 random(seed);
    std::geometric_distribution<std::size_t> pick(0.12);
    Bytes out;
    out.reserve(size + 16);
    std::size_t sentence = 0;
    while (out.size() < size) {
        const char* word = words[pick(random) % word_count];
        out.insert(out.end(), word, word + std::strlen(word));
        ++sentence;
        if (random() % 9 == 0) {
            out.push_back('.');
            out.push_back(random() % 4 == 0 ? '\n' : ' ');
            sentence = 0;
        } else if (random() % 11 == 0) {
            out.push_back(',');
            out.push_back(' ');
        } else {
            out.push_back(' ');
        }
    }
    out.resize(size);
    return out;
}

// Records of little-endian fields: counters, small floats, flags and ids, as in game data files.
inline Bytes make_records(std::size_t size, std::uint32_t seed = 2) {
    std::mt19937 random(seed);
    Bytes out;
    out.reserve(size + 64);
    std::uint32_t counter = 0;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    while (out.size() < size) {
        put32(counter++);
        float position[3] = {static_cast<float>(random() % 2000) * 0.25f, static_cast<float>(random() % 64),
                             static_cast<float>(random() % 2000) * -0.5f};
        for (float f : position) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            put32(bits);
        }
        put32(random() % 3 == 0 ? 0x00010000u : 0x00000001u);
        put32(0x4D4F4400u + static_cast<std::uint32_t>(random() % 16));
        put32(0);
        put32(static_cast<std::uint32_t>(random()));
    }
    out.resize(size);
    return out;
}

// Uniform random bytes: nothing to compress.
inline Bytes make_noise(std::size_t size, std::uint32_t seed = 3) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (auto& byte : out) byte = static_cast<std::uint8_t>(random());
    return out;
}

// Long runs and a short pattern repeated with rare changes.
inline Bytes make_repeats(std::size_t size, std::uint32_t seed = 4) {
    std::mt19937 random(seed);
    Bytes out;
    out.reserve(size);
    const std::string pattern = "ABCDEFGH-0123456789-abcdefgh";
    while (out.size() < size) {
        if (random() % 2 == 0) {
            out.insert(out.end(), 1 + random() % 600, static_cast<std::uint8_t>(random() % 4));
        } else {
            for (unsigned n = 1 + random() % 30; n-- > 0;)
                out.insert(out.end(), pattern.begin(), pattern.end());
            out.push_back(static_cast<std::uint8_t>(random()));
        }
    }
    out.resize(size);
    return out;
}

// A random block repeated at distances that cross frames and come near the window's end.
inline Bytes make_far_repeats(std::size_t size, std::size_t distance, std::uint32_t seed = 5) {
    Bytes unit = make_noise(distance, seed);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        out.insert(out.end(), unit.begin(), unit.end());
        unit[unit.size() / 2] ^= 0x5A;  // small changes between copies
    }
    out.resize(size);
    return out;
}

// All of the above in turn, in pieces of a few hundred KiB.
inline Bytes make_mixed(std::size_t size, std::uint32_t seed = 6) {
    Bytes out;
    out.reserve(size);
    for (std::uint32_t round = 0; out.size() < size; ++round) {
        std::size_t piece = 256 * 1024 + (round * 77777) % (256 * 1024);
        Bytes part;
        switch (round % 5) {
            case 0:
                part = make_text(piece, seed + round);
                break;
            case 1:
                part = make_records(piece, seed + round);
                break;
            case 2:
                part = make_noise(piece / 4, seed + round);
                break;
            case 3:
                part = make_repeats(piece, seed + round);
                break;
            default:
                part = make_far_repeats(piece, 20000 + round % 7 * 1000, seed + round);
                break;
        }
        out.insert(out.end(), part.begin(), part.end());
    }
    out.resize(size);
    return out;
}

}  // namespace xmem::test
