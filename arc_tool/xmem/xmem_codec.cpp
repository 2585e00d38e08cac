// Contexts of the XMem codec: parameter checks and one LZX coder per context.
//
// The LZX stream carries no record of its window. A stream read with another window than the
// one it was made with reads its main tree with the wrong number of position slots, which
// breaks the trees and ends in bad_data; only a stream made entirely of uncompressed blocks
// (incompressible input) has no trees and decodes the same with any window.
//
// The flags (of the call and of the parameter record) select nothing in this codec and are
// ignored. Each Compress and Decompress call is one whole stream; a context keeps nothing of
// one call for the next but its buffers.
#include "arc_tool/xmem/xmem_codec.h"

#include <span>

#include "arc_tool/xmem/lzx_decoder.h"
#include "arc_tool/xmem/lzx_encoder.h"
#include "arc_tool/xmem/xmem_framing.h"

namespace xmem {

class CompressionContext {
  public:
    CompressionContext(unsigned window_bits, std::size_t partition_size)
        : encoder(window_bits, partition_size) {}
    lzx::Encoder encoder;
};

class DecompressionContext {
  public:
    explicit DecompressionContext(unsigned window_bits) : decoder(window_bits) {}
    lzx::Decoder decoder;
};

void CompressionContextDeleter::operator()(CompressionContext* context) const {
    delete context;
}
void DecompressionContextDeleter::operator()(DecompressionContext* context) const {
    delete context;
}

namespace {

constexpr int codec_lzx = 0;
// The match finder keeps positions in 32 bits.
constexpr std::size_t max_source_size = 0xFFFFFFF0u;

// The window's bit count, or 0 when the window is no power of two that LZX supports.
unsigned window_bits_of(std::uint32_t window_size) {
    for (unsigned bits = lzx::min_window_bits; bits <= lzx::max_window_bits; ++bits) {
        if (window_size == std::uint32_t{1} << bits) return bits;
    }
    return 0;
}

// The partition is the span of input whose frames the encoder plans its blocks over; blocks
// never cross a partition. It must hold whole frames; the block size field (24 bits) bounds it.
constexpr std::uint32_t max_partition_size = 0x800000;

bool partition_is_valid(std::uint32_t partition_size) {
    return partition_size >= lzx::frame_size && partition_size <= max_partition_size &&
           partition_size % lzx::frame_size == 0;
}

}  // namespace

Status CreateCompressionContext(int codec_type, const CodecParameters* parameters, std::uint32_t,
                                CompressionContextPtr& context) {
    const CodecParameters used = parameters ? *parameters : CodecParameters{};
    unsigned window_bits = window_bits_of(used.window_size);
    if (codec_type != codec_lzx || window_bits == 0 || !partition_is_valid(used.partition_size)) {
        return Status::bad_parameters;
    }
    context.reset(new CompressionContext(window_bits, used.partition_size));
    return Status::ok;
}

Status CreateDecompressionContext(int codec_type, const CodecParameters* parameters, std::uint32_t,
                                  DecompressionContextPtr& context) {
    const CodecParameters used = parameters ? *parameters : CodecParameters{};
    unsigned window_bits = window_bits_of(used.window_size);
    if (codec_type != codec_lzx || window_bits == 0) return Status::bad_parameters;
    context.reset(new DecompressionContext(window_bits));
    return Status::ok;
}

Status Compress(CompressionContext& context, std::uint8_t* destination, std::size_t* destination_size,
                const std::uint8_t* source, std::size_t source_size) {
    if (destination_size == nullptr || (source == nullptr && source_size != 0) ||
        (destination == nullptr && *destination_size != 0) || source_size > max_source_size) {
        return Status::bad_parameters;
    }
    return encode_frames(context.encoder, {source, source_size}, destination, destination_size);
}

Status Decompress(DecompressionContext& context, std::uint8_t* destination, std::size_t* destination_size,
                  const std::uint8_t* source, std::size_t source_size) {
    if (destination_size == nullptr || (source == nullptr && source_size != 0) ||
        (destination == nullptr && *destination_size != 0)) {
        return Status::bad_parameters;
    }
    return decode_frames(context.decoder, {source, source_size}, destination, destination_size);
}

}  // namespace xmem
