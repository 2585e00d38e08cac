// Compressed size, compression time and decompression time of the XMem codec (both windows)
// next to zlib level 6, over a generated corpus of text, binary records, noise and repeats.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "arc_tool/xmem/tests/test_corpus.h"
#include "arc_tool/xmem/xmem_codec.h"

namespace {

using xmem::test::Bytes;

// Best of a few runs, in milliseconds.
double time_ms(const std::function<void()>& run, int repeats = 3) {
    // The best time starts huge so the first run always replaces it; with repeats of 0 this value
    // itself is returned.
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        // A double-based millisecond duration keeps fractions of a millisecond.
        std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

struct Result {
    std::size_t size;
    double compress_ms;
    double decompress_ms;
};

// The buffer is compressBound bytes, so compress2 cannot run out of room at level 6. Any zlib
// error, or a size mismatch on the way back, aborts the whole benchmark.
Result run_zlib(const Bytes& data) {
    Bytes packed(compressBound(static_cast<uLong>(data.size())));
    uLongf packed_size = 0;
    double c = time_ms([&] {
        // Reset on every timed run, because compress2 overwrites packed_size with the output size.
        packed_size = static_cast<uLongf>(packed.size());
        if (compress2(packed.data(), &packed_size, data.data(), static_cast<uLong>(data.size()), 6) != Z_OK)
            std::abort();
    });
    Bytes out(data.size());
    double d = time_ms([&] {
        uLongf out_size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &out_size, packed.data(), packed_size) != Z_OK || out_size != data.size())
            std::abort();
    });
    // The round-trip check runs after timing so byte comparison does not count toward the
    // decompression time.
    if (out != data) std::abort();
    return {packed_size, c, d};
}

// Both contexts are created once, outside the timed lambdas, so only Compress and Decompress are
// measured. The output buffer allows the input plus 1/16 of it plus 1024 bytes; if Compress
// reports any non-ok status the program aborts.
Result run_xmem(const Bytes& data, const xmem::CodecParameters* parameters) {
    xmem::CompressionContextPtr compressor;
    xmem::DecompressionContextPtr decompressor;
    if (xmem::CreateCompressionContext(0, parameters, 0, compressor) != xmem::Status::ok ||
        xmem::CreateDecompressionContext(0, parameters, 0, decompressor) != xmem::Status::ok) {
        std::abort();
    }
    Bytes packed(data.size() + data.size() / 16 + 1024);
    std::size_t packed_size = 0;
    double c = time_ms([&] {
        // Reset each run because Compress writes the produced size through this pointer.
        packed_size = packed.size();
        if (xmem::Compress(*compressor, packed.data(), &packed_size, data.data(), data.size()) !=
            xmem::Status::ok) {
            std::abort();
        }
    });
    Bytes out(data.size());
    double d = time_ms([&] {
        std::size_t out_size = out.size();
        if (xmem::Decompress(*decompressor, out.data(), &out_size, packed.data(), packed_size) !=
                xmem::Status::ok ||
            out_size != data.size()) {
            std::abort();
        }
    });
    if (out != data) std::abort();
    return {packed_size, c, d};
}

// The columns are packed size, size as a percentage of the input (2 MiB out of 8 MiB prints
// 25.0%), the two times, and ratios against zlib, where a value above 1 means larger or slower. On
// the zlib row itself every ratio is 1.
void report(const char* corpus, const char* codec, const Result& r, const Result& zlib, std::size_t input) {
    std::printf("%-8s %-16s %11zu %6.1f%% %9.1f %9.1f   size x%.3f  compress x%.2f  decompress x%.2f\n",
                corpus, codec, r.size, 100.0 * static_cast<double>(r.size) / static_cast<double>(input),
                r.compress_ms, r.decompress_ms, static_cast<double>(r.size) / static_cast<double>(zlib.size),
                r.compress_ms / zlib.compress_ms, r.decompress_ms / zlib.decompress_ms);
}

}  // namespace

int main(int argc, char** argv) {
    // The optional first argument is the corpus size in MiB, 32 by default; a non-numeric argument
    // reads as 0 with strtoul and gives empty corpora.
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 32;
    const std::size_t size = mib * 1024 * 1024;
    struct Corpus {
        const char* name;
        Bytes data;
    };
    // With the default 32 MiB the corpora are 32 (mixed), 8 (text), 8 (records), 4 (noise) and 8
    // (repeats) MiB.
    const Corpus corpora[] = {
        {"mixed", xmem::test::make_mixed(size)},         {"text", xmem::test::make_text(size / 4)},
        {"records", xmem::test::make_records(size / 4)}, {"noise", xmem::test::make_noise(size / 8)},
        {"repeats", xmem::test::make_repeats(size / 4)},
    };
    // 0x8000 is 32768, matching the "32K window" label; the same parameters go to both contexts,
    // while a null pointer is what the "128K window" row passes.
    const xmem::CodecParameters window_32k{0, 0x8000, 0x80000};
    std::printf("%-8s %-16s %11s %7s %9s %9s   (times in ms, best of 3; ratios against zlib)\n", "corpus",
                "codec", "bytes", "ratio", "compress", "decomp.");
    for (const Corpus& corpus : corpora) {
        // zlib runs first because its Result is the denominator of every ratio in the rows that
        // follow.
        Result zlib = run_zlib(corpus.data);
        std::printf("%-8s %-16s %11zu (input)\n", corpus.name, "-", corpus.data.size());
        report(corpus.name, "zlib level 6", zlib, zlib, corpus.data.size());
        report(corpus.name, "xmem 32K window", run_xmem(corpus.data, &window_32k), zlib, corpus.data.size());
        report(corpus.name, "xmem 128K window", run_xmem(corpus.data, nullptr), zlib, corpus.data.size());
    }
    return 0;
}
