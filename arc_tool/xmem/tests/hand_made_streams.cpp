// The hand-made streams: expected bytes are built by applying each token by hand.
#include "hand_made_streams.h"

#include "lzx_stream_builder.h"
#include "test_corpus.h"

namespace xmem::test {

namespace {

using lzx::BlockType;
using lzx::frame_size;

// Applies tokens to out the way the format defines them, keeping the repeated offsets.
void apply(std::vector<std::uint8_t>& out, const std::vector<Token>& tokens, RepeatedOffsets& r) {
    for (const Token& token : tokens) {
        if (token.length == frame_break.length) continue;
        if (token.length == 0) {
            out.push_back(static_cast<std::uint8_t>(token.value));
            continue;
        }
        std::uint32_t distance;
        if (token.value < 3) {
            std::swap(r[0], r[token.value]);
            distance = r[0];
        } else {
            distance = token.value - 2;
            r = {distance, r[0], r[1]};
        }
        for (unsigned i = 0; i < token.length; ++i) out.push_back(out[out.size() - distance]);
    }
}

std::vector<Token> literals(const std::vector<std::uint8_t>& bytes) {
    std::vector<Token> tokens;
    for (std::uint8_t b : bytes) tokens.push_back(literal(b));
    return tokens;
}

HandMadeStream uncompressed_only() {
    HandMadeStream s{"uncompressed", 15, {}, make_records(999, 11)};
    LzxStreamBuilder builder(15);
    builder.uncompressed_block(s.expected, {1, 1, 1});
    builder.end_frame();
    s.stream = builder.framed();
    return s;
}

// Literals, new offsets of short and long footers, each repeated offset, overlapping copies,
// lengths on both sides of the length tree.
std::vector<Token> varied_tokens(std::size_t window_bits) {
    std::vector<Token> tokens = literals(make_text(3000, 12));
    const std::uint32_t far = window_bits >= 17 ? 2900 : 1500;
    std::vector<Token> more = {
        match(3, 1 + 2), literal('x'),         match(257, 100 + 2), match(2, 0),         match(9, 7 + 2),
        match(10, 1),    match(40, 2),         literal('y'),        match(200, far + 2), match(5, 1),
        match(8, 0),     match(33, 1000 + 2),  match(4, 2),         match(150, 3 + 2),   literal('z'),
        match(2, 1),     match(100, 2999 + 2), match(7, 0)};
    tokens.insert(tokens.end(), more.begin(), more.end());
    return tokens;
}

HandMadeStream compressed_kind(const char* name, BlockType type, unsigned window_bits) {
    HandMadeStream s{name, window_bits, {}, {}};
    LzxStreamBuilder builder(window_bits);
    std::vector<Token> tokens = varied_tokens(window_bits);
    RepeatedOffsets r{1, 1, 1};
    apply(s.expected, tokens, r);
    builder.compressed_block(type, tokens);
    builder.end_frame();
    s.stream = builder.framed();
    return s;
}

// A verbatim block running across a frame, an odd uncompressed block whose stored R0-R2 feed a
// repeated match, an uncompressed block across a frame, then an aligned block.
HandMadeStream blocks_across_frames() {
    HandMadeStream s{"blocks across frames", 17, {}, {}};
    LzxStreamBuilder builder(17);
    RepeatedOffsets r{1, 1, 1};

    std::vector<Token> first = literals(make_text(20000, 13));
    for (int i = 0; i < 100; ++i) first.push_back(match(150, static_cast<std::uint32_t>(5000 + i * 37 + 2)));
    // 35000 bytes so far: the frame ends after 32768 of them; split the last matches there.
    std::vector<Token> split;
    std::size_t decoded = 0;
    for (const Token& t : first) {
        std::size_t n = t.length == 0 ? 1 : t.length;
        if (decoded < frame_size && decoded + n > frame_size) {
            // cut this match in two so that no match crosses the frame end
            std::size_t head = frame_size - decoded;
            if (head >= 2)
                split.push_back(match(static_cast<std::uint16_t>(head), t.value));
            else
                split.push_back(literal('#'));
            split.push_back(frame_break);
            std::size_t tail = n - head;
            split.push_back(match(static_cast<std::uint16_t>(tail), 0));
        } else {
            split.push_back(t);
        }
        decoded += n;
    }
    apply(s.expected, split, r);
    builder.compressed_block(BlockType::verbatim, split);

    std::vector<std::uint8_t> odd = make_noise(1001, 14);
    builder.uncompressed_block(odd, {4321, 77, 5});
    s.expected.insert(s.expected.end(), odd.begin(), odd.end());
    r = {4321, 77, 5};
    std::vector<Token> uses_stored = {match(30, 0), match(12, 1), match(9, 2), literal('!')};
    apply(s.expected, uses_stored, r);
    builder.compressed_block(BlockType::verbatim, uses_stored);

    std::size_t to_frame_end = 2 * frame_size - s.expected.size();
    std::vector<std::uint8_t> across = make_noise(to_frame_end + 5000, 15);
    builder.uncompressed_block(across, r, to_frame_end);
    s.expected.insert(s.expected.end(), across.begin(), across.end());

    std::vector<Token> last = literals(make_records(2000, 16));
    for (int i = 0; i < 40; ++i) last.push_back(match(20, static_cast<std::uint32_t>(1000 + i * 8 + 2)));
    last.push_back(match(64, 70000 + 2));
    apply(s.expected, last, r);
    builder.compressed_block(BlockType::aligned, last);
    builder.end_frame();
    s.stream = builder.framed();
    return s;
}

// E8 bytes in a stream whose header asks for translation, over two frames.
HandMadeStream e8_translated() {
    HandMadeStream s{"e8 translation", 16, {}, {}};
    constexpr std::int32_t file_size = 12000000;
    std::vector<std::uint8_t> raw = make_records(frame_size + 3000, 17);
    auto put_call = [&](std::size_t at, std::int32_t operand) {
        raw[at] = 0xE8;
        for (int i = 0; i < 4; ++i)
            raw[at + 1 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(operand) >> (8 * i));
    };
    put_call(0, 5);                // positive, in range
    put_call(100, -50);            // negative, reaches before the start: kept
    put_call(200, -150);           // negative within the bytes before it
    put_call(300, file_size + 1);  // beyond the file size: kept
    put_call(400, file_size - 1);
    raw[500] = 0xE8;
    raw[501] = 0xE8;                    // an E8 inside an operand is not an opcode
    put_call(frame_size - 14, 123456);  // translated
    put_call(frame_size - 8, 123456);   // in the last 10 bytes of a frame: kept
    put_call(frame_size + 40, 777);     // second frame: positions count from the stream start
    put_call(frame_size + 2990, 777);   // last 10 bytes of the last frame

    LzxStreamBuilder builder(16, file_size);
    std::vector<std::uint8_t> first(raw.begin(), raw.begin() + frame_size);
    std::vector<Token> tokens = literals(first);
    builder.compressed_block(BlockType::verbatim, tokens);
    builder.end_frame();
    std::vector<std::uint8_t> second(raw.begin() + frame_size, raw.end());
    builder.uncompressed_block(second, {1, 1, 1});
    builder.end_frame();
    s.stream = builder.framed();

    std::vector<std::uint8_t> frame1(raw.begin(), raw.begin() + frame_size);
    std::vector<std::uint8_t> frame2(raw.begin() + frame_size, raw.end());
    reference_e8_translation(frame1, 0, file_size);
    reference_e8_translation(frame2, frame_size, file_size);
    s.expected = frame1;
    s.expected.insert(s.expected.end(), frame2.begin(), frame2.end());
    return s;
}

}  // namespace

void reference_e8_translation(std::vector<std::uint8_t>& frame, std::size_t offset, std::int32_t file_size) {
    if (frame.size() <= 10) return;
    for (std::size_t i = 0; i + 10 < frame.size(); ++i) {
        if (frame[i] != 0xE8) continue;
        std::uint32_t u = 0;
        for (int k = 0; k < 4; ++k) u |= std::uint32_t{frame[i + 1 + k]} << (8 * k);
        std::int64_t value = static_cast<std::int32_t>(u);
        std::int64_t here = static_cast<std::int64_t>(offset + i);
        if (value >= -here && value < file_size) {
            std::int64_t relative = value >= 0 ? value - here : value + file_size;
            for (int k = 0; k < 4; ++k)
                frame[i + 1 + k] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(relative) >> (8 * k));
        }
        i += 4;
    }
}

std::vector<HandMadeStream> hand_made_streams() {
    return {uncompressed_only(), compressed_kind("verbatim", BlockType::verbatim, 15),
            compressed_kind("aligned offset", BlockType::aligned, 17), blocks_across_frames(),
            e8_translated()};
}

}  // namespace xmem::test
