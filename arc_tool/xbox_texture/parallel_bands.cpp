/*
 * Runs the bands of work on a small pool of threads, each of which takes the next band index from
 * a shared atomic counter; the calling thread works too. The thread count comes from
 * SetEncoderThreads or the machine's cores, then is capped by the band count and by the units of
 * work.
 */
#include "arc_tool/xbox_texture/parallel_bands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace xbox_texture {
namespace {

std::atomic<unsigned> chosen_threads{0};

unsigned ThreadsFor(std::uint32_t bands, std::uint64_t units) {
    unsigned threads = chosen_threads.load();
    if (threads == 0) threads = std::max(1u, std::min(std::thread::hardware_concurrency(), kMaxEncoderThreads));
    // For example, 3000 units give 2 threads at most, and fewer than 2048 units give one.
    const std::uint64_t worth = std::max<std::uint64_t>(1, units / kUnitsPerThread);
    return static_cast<unsigned>(std::min<std::uint64_t>({threads, bands, worth}));
}

}  // namespace

void SetEncoderThreads(unsigned threads) {
    chosen_threads.store(std::min(threads, kMaxEncoderThreads));
}

void ForEachBand(std::uint32_t bands, std::uint64_t units, const std::function<void(std::uint32_t)>& work) {
    const unsigned threads = ThreadsFor(bands, units);
    std::atomic<std::uint32_t> next{0};
    auto run = [&] {
        // Each next++ hands out a distinct band, so every band runs exactly once whatever the
        // thread count.
        for (std::uint32_t band = next++; band < bands; band = next++) work(band);
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(run);
        } catch (const std::exception&) {
            break;  // no more threads to be had: the others share the bands
        }
    }
    // With no helpers started, every band runs here on the calling thread.
    run();
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace xbox_texture
