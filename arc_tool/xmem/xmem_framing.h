// The XMem framing of LZX streams, as stored in xbox archives.
//
//   plain frame:  n (2 bytes, big-endian)                         + n bytes of LZX -> 32768 bytes
//   last frame:   0xFF, u (2 bytes, big-endian), n (2 bytes, big-endian) + n bytes of LZX -> u bytes
//   end:          5 zero bytes after the last frame
//
// Every frame is one 32768-byte LZX frame of a single LZX stream (window and state carry over).
// An input whose size is a multiple of 32768 still ends with a last frame (of 32768 bytes); an
// empty input is stored as no bytes at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "arc_tool/xmem/xmem_codec.h"

namespace xmem {

namespace lzx {
class Decoder;
class Encoder;
}  // namespace lzx

inline constexpr std::uint8_t last_frame_marker = 0xFF;
inline constexpr std::size_t plain_frame_head_size = 2;
inline constexpr std::size_t last_frame_head_size = 5;
inline constexpr std::size_t end_marker_size = 5;

// Reads frames from the start of source until the last frame; the bytes after it are not looked
// at. Never reads outside source. destination_size: in the capacity, out the bytes written.
Status decode_frames(lzx::Decoder& decoder, std::span<const std::uint8_t> source, std::uint8_t* destination,
                     std::size_t* destination_size);

// Writes the framed stream of source. destination_size: in the capacity, out the bytes written.
Status encode_frames(lzx::Encoder& encoder, std::span<const std::uint8_t> source, std::uint8_t* destination,
                     std::size_t* destination_size);

}  // namespace xmem
