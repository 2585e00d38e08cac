// Placeholder until the LZX codec is in: every operation reports that it cannot work.
#include "arc_tool/xmem/xmem_codec.h"

namespace xmem {

class CompressionContext {};
class DecompressionContext {};

void CompressionContextDeleter::operator()(CompressionContext* context) const { delete context; }
void DecompressionContextDeleter::operator()(DecompressionContext* context) const { delete context; }

Status CreateCompressionContext(int, const CodecParameters*, std::uint32_t, CompressionContextPtr&) {
    return Status::bad_parameters;
}
Status CreateDecompressionContext(int, const CodecParameters*, std::uint32_t, DecompressionContextPtr&) {
    return Status::bad_parameters;
}
Status Compress(CompressionContext&, std::uint8_t*, std::size_t*, const std::uint8_t*, std::size_t) {
    return Status::bad_parameters;
}
Status Decompress(DecompressionContext&, std::uint8_t*, std::size_t*, const std::uint8_t*, std::size_t) {
    return Status::bad_parameters;
}

}  // namespace xmem
