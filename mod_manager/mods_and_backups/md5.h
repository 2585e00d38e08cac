// MD5 message digest (RFC 1321) and the hexadecimal digest of a file.
//
// The digest is the standard one: the same 16 bytes as any other MD5 implementation gives for
// the same input. Whole 64-byte blocks are hashed straight from the caller's buffer; only a
// block split across two updates passes through the context's block buffer.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <string_view>

namespace mod_manager {

using md5_digest = std::array<std::uint8_t, 16>;

struct md5_context {
    std::uint64_t byte_count = 0;          // bytes added so far
    std::array<std::uint32_t, 4> state{};  // A, B, C, D
    std::array<std::uint8_t, 64> block{};  // the block being filled
    md5_digest digest{};                   // filled by md5_final
};

constexpr std::uint32_t md5_rotl(std::uint32_t word, unsigned shift) {
    return (word << shift) | (word >> (32u - shift));
}

// The 64 steps over one block given as 16 little-endian message words.
void md5_transform(std::array<std::uint32_t, 4>& state, const std::uint32_t (&words)[16]);

void md5_init(md5_context& context);
void md5_update(md5_context& context, std::span<const std::uint8_t> bytes);
// Pads, hashes the last block(s) and fills context.digest.
void md5_final(md5_context& context);

// Digest of the bytes of a text.
md5_digest md5_of_string(std::string_view text);
// Digest of everything the stream yields from its position to its end.
md5_digest md5_of_file_stream(std::istream& in);

// 32 lower-case hexadecimal digits.
std::string md5_hex(const md5_digest& digest);

// The file's digest as 32 lower-case hexadecimal digits; a file that cannot be opened gives
// "Error opening file: " and its path on the error stream and the empty text.
std::string md5_hex_of_file(const std::string& path);

}  // namespace mod_manager
