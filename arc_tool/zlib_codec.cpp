/*
 * Wraps zlib's one-shot deflate and inflate for whole buffers. Each call sets up a z_stream, runs
 * a single Z_FINISH pass over the full input and output spans, records total_out, ends the stream
 * and maps zlib's results onto the codes the header promises. Between calls nothing is shared but
 * a one-byte dummy target for empty outputs. ZlibBufferSize sizes the compression buffer and
 * ZlibErrorName turns result codes into message text.
 */
#include "arc_tool/zlib_codec.h"

#include <limits>

#include <zlib.h>

// The header gives the memory error as a plain -4 so callers need not include zlib; this ties that
// number to zlib's own value at compile time.
static_assert(kZlibMemoryError == Z_MEM_ERROR);

namespace {

// zlib rejects an empty output pointer even when nothing is to be written.
std::uint8_t g_empty_output;

}  // namespace

std::size_t ZlibBufferSize(std::uint32_t size) {
    // Widening to size_t first keeps sizes near the top of the 32-bit range from wrapping.
    // Example: 100000 bytes give 100000 + 100 + 13 = 100113.
    return std::size_t{size} + size / 1000 + 13;
}

int CompressZlib(std::span<const std::uint8_t> input, std::span<std::uint8_t> output, std::size_t& out_size) {
    out_size = 0;
    // z_stream counts its input and output in uInt, so a span longer than that cannot be handed
    // over in one pass and is refused as a buffer error before any stream is made.
    if (input.size() > std::numeric_limits<uInt>::max() || output.size() > std::numeric_limits<uInt>::max()) {
        return Z_BUF_ERROR;
    }
    z_stream stream{};
    // Level 6, deflate method, window bits 15 (zlib header and Adler-32 trailer, no gzip), memory
    // level 8.
    int result = deflateInit2(&stream, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (result != Z_OK) return result;
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.empty() ? &g_empty_output : output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    result = deflate(&stream, Z_FINISH);
    // total_out is taken even when the call failed, so out_size reports how much was written
    // before it stopped.
    out_size = stream.total_out;
    deflateEnd(&stream);
    if (result == Z_STREAM_END) return Z_OK;
    // After Z_FINISH, Z_OK means the output filled before the stream end, reported as a buffer
    // error; other zlib errors pass through unchanged.
    return result == Z_OK ? Z_BUF_ERROR : result;
}

int DecompressZlib(std::span<const std::uint8_t> stored, std::span<std::uint8_t> output,
                   std::size_t& out_size) {
    out_size = 0;
    if (stored.size() > std::numeric_limits<uInt>::max() ||
        output.size() > std::numeric_limits<uInt>::max()) {
        return Z_BUF_ERROR;
    }
    z_stream stream{};
    // inflateInit may look at the first input bytes, so next_in and avail_in are set before it.
    stream.next_in = const_cast<Bytef*>(stored.data());
    stream.avail_in = static_cast<uInt>(stored.size());
    int result = inflateInit(&stream);
    if (result != Z_OK) return result;
    stream.next_out = output.empty() ? &g_empty_output : output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    result = inflate(&stream, Z_FINISH);
    out_size = stream.total_out;
    // Read before the stream is ended; whether input remains tells an output that ran out from a
    // stream that was cut short.
    const bool input_left = stream.avail_in != 0;
    inflateEnd(&stream);
    switch (result) {
        case Z_STREAM_END:
            return Z_OK;
        case Z_NEED_DICT:
            // A stream that asks for a preset dictionary cannot be decoded here and is counted as
            // damaged data.
            return Z_DATA_ERROR;
        case Z_BUF_ERROR:
        case Z_OK:
            // Out of input: the stream was cut short. Out of room: it decodes to more bytes.
            return input_left ? Z_BUF_ERROR : Z_DATA_ERROR;
        default:
            return result;
    }
}

const char* ZlibErrorName(int code) {
    switch (code) {
        case Z_STREAM_ERROR:
            return "Stream error";
        case Z_DATA_ERROR:
            return "Data error";
        case Z_MEM_ERROR:
            return "Memory error";
        case Z_BUF_ERROR:
            return "Buffer error";
        default:
            return nullptr;
    }
}
