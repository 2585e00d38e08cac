// The XMem codec: LZX compression with the Xbox 360 XMem framing.
//
// Stored stream: the input cut into blocks of 32768 bytes, each one LZX frame. Every frame but
// the last is a 2-byte big-endian compressed length n and n bytes of LZX data decoding to 32768
// bytes; the last frame is 0xFF, a 2-byte big-endian uncompressed length, a 2-byte big-endian
// compressed length n and n bytes of LZX data; then 5 zero bytes. An empty input gives no bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace xmem {

// The codec's parameter record.
struct CodecParameters {
    std::uint32_t flags = 0;
    std::uint32_t window_size = 0x20000;     // 128 KiB
    std::uint32_t partition_size = 0x80000;  // 512 KiB
};

enum class Status {
    ok,
    destination_too_small,
    bad_data,        // damaged or truncated stream
    bad_parameters,  // codec type or window not supported
};

class CompressionContext;
class DecompressionContext;

struct CompressionContextDeleter {
    void operator()(CompressionContext* context) const;
};
struct DecompressionContextDeleter {
    void operator()(DecompressionContext* context) const;
};
using CompressionContextPtr = std::unique_ptr<CompressionContext, CompressionContextDeleter>;
using DecompressionContextPtr = std::unique_ptr<DecompressionContext, DecompressionContextDeleter>;

// Codec type 0 is LZX. Without parameters (nullptr) the defaults above apply.
Status CreateCompressionContext(int codec_type, const CodecParameters* parameters, std::uint32_t flags,
                                CompressionContextPtr& context);
Status CreateDecompressionContext(int codec_type, const CodecParameters* parameters, std::uint32_t flags,
                                  DecompressionContextPtr& context);

// destination_size: in the capacity, out the bytes written.
Status Compress(CompressionContext& context, std::uint8_t* destination, std::size_t* destination_size,
                const std::uint8_t* source, std::size_t source_size);
Status Decompress(DecompressionContext& context, std::uint8_t* destination, std::size_t* destination_size,
                  const std::uint8_t* source, std::size_t source_size);

// The most bytes a stored stream can decode to, read from its frame heads alone: their sizes up
// to the last frame, or up to the first head that is damaged or does not fit in source.
std::size_t max_decoded_size(const std::uint8_t* source, std::size_t source_size);

// A destination capacity that always holds the stored stream of source_size input bytes: the
// encoder stores a frame that does not shrink as an uncompressed block.
std::size_t max_encoded_size(std::size_t source_size);

}  // namespace xmem
