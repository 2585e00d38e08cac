/*
 * Computes MD5 digests of byte spans, texts and streams, and turns a digest into hexadecimal text.
 * A caller runs md5_init, then md5_update any number of times, then md5_final, all on one
 * md5_context that carries the running state, the count of bytes seen and a partly filled 64-byte
 * block. md5_update hands each complete block to transform_block, which loads it as little-endian
 * words for transform_words and its four md5_round calls. md5_final pads the message and hashes
 * the last block together with the bit length. md5_of_string, md5_of_file_stream and
 * md5_hex_of_file wrap this sequence.
 */
#include "mod_manager/mods_and_backups/md5.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "console_kit/console_text.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

// RFC 1321, 3.4: T[i] = floor(2^32 * abs(sin(i + 1))).
constexpr std::uint32_t sine_table[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Shift amounts of each round's four steps.
constexpr unsigned shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The digest's starting A, B, C, D; md5_init copies them into each new context.
constexpr std::array<std::uint32_t, 4> initial_state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// MD5 reads message words little-endian, and building them byte by byte gives the same words on a
// host of either byte order.
inline std::uint32_t load_le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Writes the low byte first, the order in which the digest's bytes come from the state words.
inline void store_le32(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

// The four auxiliary functions in the forms that need the fewest operations; each gives the
// same bits as RFC 1321's F, G, H and I.
struct F {
    // Equals (x & y) | (~x & z): where a bit of x is set, y's bit is taken, otherwise z's.
    static std::uint32_t f(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
};
struct G {
    // Equals (x & z) | (y & ~z): z chooses between x and y bit by bit.
    static std::uint32_t f(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (z & (x ^ y)); }
};
struct H {
    static std::uint32_t f(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
};
struct I {
    static std::uint32_t f(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }
};

// One round of 16 steps: step i uses message word (first + i * stride) mod 16.
template <typename Fn, int round, unsigned first, unsigned stride>
inline void md5_round(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                      const std::uint32_t* x) {
#pragma GCC unroll 16
    // Each pass does four steps, rotating which of a, b, c, d gets the new value; for round 1
    // (first 1, stride 5) the words taken are 1, 6, 11, 0, then 5 and on.
    for (unsigned i = 0; i < 16; i += 4) {
        constexpr const unsigned* s = shifts[round];
        // k picks this step's sine_table entry, so round 2's first step uses entry 32.
        const unsigned k = round * 16 + i;
        a = b + md5_rotl(a + Fn::f(b, c, d) + x[(first + i * stride) % 16] + sine_table[k], s[0]);
        d = a + md5_rotl(d + Fn::f(a, b, c) + x[(first + (i + 1) * stride) % 16] + sine_table[k + 1], s[1]);
        c = d + md5_rotl(c + Fn::f(d, a, b) + x[(first + (i + 2) * stride) % 16] + sine_table[k + 2], s[2]);
        b = c + md5_rotl(b + Fn::f(c, d, a) + x[(first + (i + 3) * stride) % 16] + sine_table[k + 3], s[3]);
    }
}

inline void transform_words(std::array<std::uint32_t, 4>& state, const std::uint32_t* x) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    md5_round<F, 0, 0, 1>(a, b, c, d, x);
    md5_round<G, 1, 1, 5>(a, b, c, d, x);
    md5_round<H, 2, 5, 3>(a, b, c, d, x);
    md5_round<I, 3, 0, 7>(a, b, c, d, x);
    // Adding the block's result to the state it started from chains each block to all the blocks
    // before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

inline void transform_block(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i) words[i] = load_le32(block + 4 * i);
    transform_words(state, words);
}

}  // namespace

void md5_transform(std::array<std::uint32_t, 4>& state, const std::uint32_t (&words)[16]) {
    transform_words(state, words);
}

void md5_init(md5_context& context) {
    context.byte_count = 0;
    context.state = initial_state;
}

void md5_update(md5_context& context, std::span<const std::uint8_t> bytes) {
    // Bytes already waiting in the block, taken before byte_count grows; 0 means the block is
    // empty.
    std::size_t filled = static_cast<std::size_t>(context.byte_count % 64);
    context.byte_count += bytes.size();
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();

    if (filled > 0) {
        const std::size_t take = std::min(left, 64 - filled);
        std::copy(p, p + take, context.block.begin() + static_cast<std::ptrdiff_t>(filled));
        p += take;
        left -= take;
        // Too few bytes to complete the block: they wait there for the next update or md5_final.
        if (filled + take < 64) return;
        transform_block(context.state, context.block.data());
    }
    // Whole blocks are hashed in place, and the rest, under 64 bytes, goes to the block's start.
    // For example, 60 bytes waiting plus 10 new ones fill the block with 4, hash it and leave 6,
    // matching byte_count 70 mod 64.
    for (; left >= 64; p += 64, left -= 64) transform_block(context.state, p);
    std::copy(p, p + left, context.block.begin());
}

void md5_final(md5_context& context) {
    // Taken before the padding is added, since the padding also passes through md5_update and
    // raises byte_count.
    const std::uint64_t message_bits = context.byte_count * 8;
    const std::size_t used = static_cast<std::size_t>(context.byte_count % 64);
    // Padding brings the count to 56 mod 64: with 10 bytes used it is 46 bytes, and with 60 used
    // it is 60 bytes, spilling into one more block.
    const std::size_t pad = used < 56 ? 56 - used : 120 - used;
    std::uint8_t padding[64] = {0x80};
    md5_update(context, std::span(padding, pad));
    // Puts byte_count back to the message's own length.
    context.byte_count -= pad;

    // The block now holds 56 bytes; the message length in bits fills the last two words.
    std::uint32_t words[16];
    for (int i = 0; i < 14; ++i) words[i] = load_le32(context.block.data() + 4 * i);
    // The 64-bit bit length, low word first.
    words[14] = static_cast<std::uint32_t>(message_bits);
    words[15] = static_cast<std::uint32_t>(message_bits >> 32);
    transform_words(context.state, words);
    for (int i = 0; i < 4; ++i)
        store_le32(context.digest.data() + 4 * i, context.state[static_cast<std::size_t>(i)]);
}

md5_digest md5_of_string(std::string_view text) {
    md5_context context;
    md5_init(context);
    md5_update(context, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    md5_final(context);
    return context.digest;
}

md5_digest md5_of_file_stream(std::istream& in) {
    // Large reads go straight from the file into this buffer, past the stream's own.
    std::vector<char> buffer(256 * 1024);
    md5_context context;
    md5_init(context);
    // A read shorter than the buffer sets the stream's fail state, so the loop ends after hashing
    // that last piece.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        md5_update(context, std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                      static_cast<std::size_t>(got)));
    }
    md5_final(context);
    return context.digest;
}

std::string md5_hex(const md5_digest& digest) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (std::uint8_t byte : digest) {
        // High nibble first: byte 0x3a gives "3a".
        text += hex_digits[byte >> 4];
        text += hex_digits[byte & 0x0F];
    }
    return text;
}

std::string md5_hex_of_file(const std::string& path) {
    std::ifstream in(platform::to_path(path), std::ios::binary);
    if (!in) {
        console_kit::write_error_line("Error opening file: " + path);
        // Empty text, which no 32-digit digest can equal.
        return {};
    }
    return md5_hex(md5_of_file_stream(in));
}

}  // namespace mod_manager
