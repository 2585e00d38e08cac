// zlib streams of archive entries (RFC 1950, level 6, window 15, memory level 8), one call per
// buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Capacity of the compression buffer for a file of size bytes: above zlib's bound, so that one
// call always reaches the stream end.
std::size_t ZlibBufferSize(std::uint32_t size);

// zlib's result when it could not get the memory it works in.
inline constexpr int kZlibMemoryError = -4;

// 0 on success with out_size the compressed length; a zlib error code, or -5 when the output did
// not fit.
int CompressZlib(std::span<const std::uint8_t> input, std::span<std::uint8_t> output, std::size_t& out_size);

// 0 when the stream ended (out_size = bytes produced); -3 for damaged or truncated data or a
// dictionary request, -5 when the data decode to more than the output holds, -2 and -4 as zlib
// reports them.
int DecompressZlib(std::span<const std::uint8_t> stored, std::span<std::uint8_t> output,
                   std::size_t& out_size);

// The name extraction gives a zlib result in its messages: "Stream error", "Data error",
// "Memory error", "Buffer error", or nullptr for any other code.
const char* ZlibErrorName(int code);
