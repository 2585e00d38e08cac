// The xmem (LZX in XMem frames) codec as the archive code calls it: one compression and one
// decompression context per run, created on first use with the tool's window parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The compression output buffer of an xmem run: made once, kept to the end of the packing loop.
inline constexpr std::size_t kXmemBufferSize = 100'000'000;

// The compressed length written into buffer, or -1 when the codec failed.
std::int64_t CompressXmem(std::span<const std::uint8_t> input, std::span<std::uint8_t> buffer);

// The number of bytes produced into output (capacity realSize), or -1. The decoder is told of
// 16 bytes more than stored holds; they are given to it as zero bytes.
std::int64_t DecompressXmem(std::span<const std::uint8_t> stored, std::span<std::uint8_t> output);
