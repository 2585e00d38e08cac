#include "arc_tool/xmem_wrappers.h"

#include <algorithm>

#include "arc_tool/text_bytes.h"
#include "arc_tool/tool_settings.h"
#include "arc_tool/xmem/xmem_codec.h"

namespace {

xmem::CompressionContextPtr g_compression;
xmem::DecompressionContextPtr g_decompression;

// With the magic switch (the default) the window comes from the parameter text "0x8000" and the
// partition keeps its default; without it the codec uses its own defaults.
const xmem::CodecParameters* ToolParameters(xmem::CodecParameters& record) {
    if (!Tool().xmemMagic) return nullptr;
    record = xmem::CodecParameters{};
    auto window = static_cast<std::int32_t>(record.window_size);
    auto partition = static_cast<std::int32_t>(record.partition_size);
    ParseNumberList("0x8000", {&window, &partition});
    record.window_size = static_cast<std::uint32_t>(window);
    record.partition_size = static_cast<std::uint32_t>(partition);
    return &record;
}

}  // namespace

std::size_t XmemBufferSize(std::size_t file_size) {
    return std::max(kXmemBufferSize, xmem::max_encoded_size(file_size));
}

std::int64_t CompressXmem(std::span<const std::uint8_t> input, std::span<std::uint8_t> buffer) {
    if (!g_compression) {
        xmem::CodecParameters record;
        if (xmem::CreateCompressionContext(0, ToolParameters(record), 0, g_compression) != xmem::Status::ok) {
            g_compression.reset();
            return -1;
        }
    }
    std::size_t size = buffer.size();
    if (xmem::Compress(*g_compression, buffer.data(), &size, input.data(), input.size()) !=
        xmem::Status::ok) {
        return -1;
    }
    return static_cast<std::int64_t>(size);
}

std::int64_t DecompressXmem(std::span<const std::uint8_t> stored, std::span<std::uint8_t> output) {
    if (!g_decompression) {
        xmem::CodecParameters record;
        if (xmem::CreateDecompressionContext(0, ToolParameters(record), 0, g_decompression) !=
            xmem::Status::ok) {
            g_decompression.reset();
            return -1;
        }
    }
    // An empty entry is stored as no stream at all, followed by the 4 zero bytes that creation
    // adds when the sizes are equal (and by the zero padding of encryption).
    if (output.empty() && std::all_of(stored.begin(), stored.end(), [](std::uint8_t b) { return b == 0; })) {
        return 0;
    }
    // The decoder stops after the last frame and never reads past the stored bytes, so the
    // bytes announced beyond them need not be there.
    std::size_t size = output.size();
    if (xmem::Decompress(*g_decompression, output.data(), &size, stored.data(), stored.size()) !=
        xmem::Status::ok) {
        return -1;
    }
    return static_cast<std::int64_t>(size);
}
