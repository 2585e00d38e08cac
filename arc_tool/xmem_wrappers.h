// The xmem (LZX in XMem frames) codec as the archive code calls it: one compression and one
// decompression context per run, created on first use with the tool's window parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The compression output buffer of an xmem run: made once, kept to the end of the packing loop.
// It is made larger for a file whose stored stream may not fit in it.
inline constexpr std::size_t kXmemBufferSize = 100'000'000;
std::size_t XmemBufferSize(std::size_t file_size);

// The compressed length written into buffer, or -1 when the codec failed. A buffer of
// XmemBufferSize(input.size()) bytes always suffices.
std::int64_t CompressXmem(std::span<const std::uint8_t> input, std::span<std::uint8_t> buffer);

// The number of bytes produced into output (capacity realSize), or -1. Zero bytes alone decode
// to an empty entry.
std::int64_t DecompressXmem(std::span<const std::uint8_t> stored, std::span<std::uint8_t> output);
