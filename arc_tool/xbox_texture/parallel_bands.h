// Work split into bands that run on several threads: each band is done by one thread, and the
// result of each band depends on nothing but its own input, so the output is the same whatever
// the number of threads.
#pragma once

#include <cstdint>
#include <functional>

namespace xbox_texture {

// The number of threads the encoders use: 0 (the default) chooses by the machine's cores, at most
// kMaxEncoderThreads; 1 encodes on the calling thread alone.
inline constexpr unsigned kMaxEncoderThreads = 16;
void SetEncoderThreads(unsigned threads);

// Calls work(band) once for every band in [0, bands), on up to the chosen number of threads
// (fewer when `units` of work, such as blocks, are too few to be worth a thread: about
// kUnitsPerThread each). Returns when every band is done.
inline constexpr std::uint64_t kUnitsPerThread = 1024;
void ForEachBand(std::uint32_t bands, std::uint64_t units, const std::function<void(std::uint32_t)>& work);

}  // namespace xbox_texture
