// Any bytes as a stored xmem stream, decoded with both windows into a bounded buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "arc_tool/xmem/xmem_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> output(1 << 18);
    for (std::uint32_t window : {0x8000u, 0x20000u}) {
        xmem::CodecParameters parameters;
        parameters.window_size = window;
        xmem::DecompressionContextPtr context;
        if (xmem::CreateDecompressionContext(0, &parameters, 0, context) != xmem::Status::ok) return 0;
        std::size_t produced = output.size();
        xmem::Decompress(*context, output.data(), &produced, data, size);
    }
    return 0;
}
