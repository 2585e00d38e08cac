// Frame heads of XMem streams around the LZX frame coder.
#include "arc_tool/xmem/xmem_framing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "arc_tool/xmem/lzx_decoder.h"
#include "arc_tool/xmem/lzx_encoder.h"

namespace xmem {

namespace {

// Shifts in int, then narrows to 16 bits; the bytes 0x80 0x01 give 0x8001.
std::uint16_t load_be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Writes the low 16 bits big-endian. Callers pass only values below 0x10000.
void store_be16(std::uint8_t* p, std::size_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

}  // namespace

// The capacity is read and the out-size cleared first, so any failure reports 0 bytes. The decoder
// is reset so each call decodes one stream on its own.
Status decode_frames(lzx::Decoder& decoder, std::span<const std::uint8_t> source, std::uint8_t* destination,
                     std::size_t* destination_size) {
    const std::size_t capacity = *destination_size;
    *destination_size = 0;
    decoder.reset();
    if (source.empty()) return Status::ok;

    std::size_t at = 0;
    std::size_t written = 0;
    // The loop runs until a frame with the last marker has decoded. Bytes after it, the end marker
    // included, are never read.
    for (bool last = false; !last;) {
        std::size_t left = source.size() - at;
        // A stream that runs out before any last frame fails here.
        if (left < plain_frame_head_size) return Status::bad_data;
        std::size_t frame_bytes = lzx::frame_size;
        std::size_t stored_bytes;
        last = source[at] == last_frame_marker;
        if (last) {
            if (left < last_frame_head_size) return Status::bad_data;
            frame_bytes = load_be16(&source[at + 1]);
            stored_bytes = load_be16(&source[at + 3]);
            at += last_frame_head_size;
            // A last frame must hold 1 to 32768 bytes.
            if (frame_bytes == 0 || frame_bytes > lzx::frame_size) return Status::bad_data;
        } else {
            stored_bytes = load_be16(&source[at]);
            at += plain_frame_head_size;
        }
        // Compares against the bytes that remain, not at + stored_bytes, so the sum cannot
        // overflow. written never exceeds capacity.
        if (stored_bytes > source.size() - at) return Status::bad_data;
        if (frame_bytes > capacity - written) return Status::destination_too_small;
        // The frame gets exactly its stored bytes and an output span of exactly its decoded size.
        if (!decoder.decode_frame(source.subspan(at, stored_bytes), {destination + written, frame_bytes})) {
            return Status::bad_data;
        }
        at += stored_bytes;
        written += frame_bytes;
    }
    *destination_size = written;
    return Status::ok;
}

std::size_t max_decoded_size(const std::uint8_t* source, std::size_t source_size) {
    std::size_t at = 0;
    std::size_t total = 0;
    // Walks the same heads as decode_frames without decoding. A full stream returns at its last
    // frame. Any damaged or cut head ends the walk with the full frames already counted.
    while (source_size - at >= plain_frame_head_size) {
        if (source[at] == last_frame_marker) {
            if (source_size - at < last_frame_head_size) break;
            const std::size_t frame_bytes = load_be16(&source[at + 1]);
            const std::size_t stored_bytes = load_be16(&source[at + 3]);
            at += last_frame_head_size;
            if (frame_bytes == 0 || frame_bytes > lzx::frame_size || stored_bytes > source_size - at) break;
            return total + frame_bytes;
        }
        const std::size_t stored_bytes = load_be16(&source[at]);
        at += plain_frame_head_size;
        if (stored_bytes > source_size - at) break;
        at += stored_bytes;
        total += lzx::frame_size;
    }
    return total;
}

std::size_t max_encoded_size(std::size_t source_size) {
    // Per frame: its head, the block header with the padding and R0-R2 of an uncompressed block,
    // and the pad byte of an odd size; then the end marker.
    constexpr std::size_t frame_overhead = last_frame_head_size + 32;
    // The + 1 covers a partial last frame. For 70000 bytes that gives 3 frames, and the limit is
    // 70000 + 3 * 37 + 5 = 70116.
    const std::size_t frames = source_size / lzx::frame_size + 1;
    return source_size + frames * frame_overhead + end_marker_size;
}

Status encode_frames(lzx::Encoder& encoder, std::span<const std::uint8_t> source, std::uint8_t* destination,
                     std::size_t* destination_size) {
    const std::size_t capacity = *destination_size;
    *destination_size = 0;
    if (source.empty()) return Status::ok;

    // The encoder gets the whole input before the partitions are coded in order.
    encoder.reset(source);
    std::vector<std::vector<std::uint8_t>> frames;
    std::size_t written = 0;
    // encode_partition fills frames with one buffer per frame of the partition, indexed from 0.
    for (std::size_t partition = 0; partition < source.size(); partition += encoder.partition_size()) {
        const std::size_t partition_bytes = std::min(encoder.partition_size(), source.size() - partition);
        encoder.encode_partition(partition, partition_bytes, frames);
        // Ceiling division: a 0x80000 partition gives 16 frames. The last partition of 1500000
        // bytes holds 451424 bytes, which gives 14 frames.
        const std::size_t frame_count = (partition_bytes + lzx::frame_size - 1) / lzx::frame_size;
        for (std::size_t f = 0; f < frame_count; ++f) {
            const std::size_t start = partition + f * lzx::frame_size;
            const std::size_t frame_bytes = std::min(lzx::frame_size, source.size() - start);
            // Only the frame that ends at the end of the input gets the 0xFF head.
            const bool last = start + frame_bytes == source.size();
            const std::vector<std::uint8_t>& frame = frames[f];

            // The block planner keeps every frame below its stored size; a frame that could be
            // mistaken for the last frame's marker, or overflow its length, would be a bug.
            if (frame.size() >= (last ? 0x10000u : std::size_t{last_frame_marker} << 8))
                return Status::bad_parameters;
            const std::size_t head = last ? last_frame_head_size : plain_frame_head_size;
            // The check comes before any byte of the frame is written. On failure
            // *destination_size stays 0.
            if (head + frame.size() > capacity - written) return Status::destination_too_small;
            std::uint8_t* out = destination + written;
            if (last) {
                out[0] = last_frame_marker;
                store_be16(out + 1, frame_bytes);
                store_be16(out + 3, frame.size());
            } else {
                store_be16(out, frame.size());
            }
            std::memcpy(out + head, frame.data(), frame.size());
            written += head + frame.size();
        }
    }
    // The 5 zero bytes close the stream after the last frame.
    if (end_marker_size > capacity - written) return Status::destination_too_small;
    std::memset(destination + written, 0, end_marker_size);
    *destination_size = written + end_marker_size;
    return Status::ok;
}

}  // namespace xmem
