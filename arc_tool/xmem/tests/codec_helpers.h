// Whole-buffer calls of the codec for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "arc_tool/xmem/xmem_codec.h"

namespace xmem::test {

// The two windows of the archive tool: 32 KiB (the parameter record) and 128 KiB (no record).
inline const CodecParameters window_32k{0, 0x8000, 0x80000};

struct Coded {
    Status status;
    std::vector<std::uint8_t> bytes;
};

inline Coded compress(std::span<const std::uint8_t> input, const CodecParameters* parameters,
                      std::size_t capacity = 0) {
    CompressionContextPtr context;
    Status status = CreateCompressionContext(0, parameters, 0, context);
    if (status != Status::ok) return {status, {}};
    std::vector<std::uint8_t> out(capacity != 0 ? capacity : input.size() + input.size() / 8 + 64);
    std::size_t size = out.size();
    status = Compress(*context, out.data(), &size, input.data(), input.size());
    out.resize(status == Status::ok ? size : 0);
    return {status, out};
}

inline Coded decompress(std::span<const std::uint8_t> stream, const CodecParameters* parameters,
                        std::size_t capacity) {
    DecompressionContextPtr context;
    Status status = CreateDecompressionContext(0, parameters, 0, context);
    if (status != Status::ok) return {status, {}};
    // An exact-size heap copy, so that a read past the stream is caught by the sanitizers.
    std::vector<std::uint8_t> source(stream.begin(), stream.end());
    std::vector<std::uint8_t> out(capacity);
    std::size_t size = out.size();
    status = Decompress(*context, out.data(), &size, source.data(), source.size());
    out.resize(status == Status::ok ? size : 0);
    return {status, out};
}

}  // namespace xmem::test
