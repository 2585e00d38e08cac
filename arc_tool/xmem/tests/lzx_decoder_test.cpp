// The decoder on hand-made streams of every block kind and on damaged streams.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "codec_helpers.h"
#include "hand_made_streams.h"
#include "lzx_stream_builder.h"
#include "test_corpus.h"

namespace xmem::test {
namespace {

using lzx::BlockType;

// Builds parameters whose middle field is 1 << bits (15 gives 32768, 17 gives 131072). The other
// two fields stay fixed for every window.
CodecParameters window_of(unsigned bits) {
    return {0, 1u << bits, 0x80000};
}

// Each hand-made stream is decoded with its own window and with a capacity of exactly its expected
// size. SCOPED_TRACE names the stream in any failure, and the ASSERT stops that stream before the
// byte comparison.
TEST(LzxDecoder, HandMadeStreams) {
    for (const HandMadeStream& s : hand_made_streams()) {
        SCOPED_TRACE(s.name);
        const CodecParameters parameters = window_of(s.window_bits);
        Coded out = decompress(s.stream, &parameters, s.expected.size());
        ASSERT_EQ(out.status, Status::ok);
        EXPECT_TRUE(out.bytes == s.expected);
    }
}

// A frame of raw bits: the stream header (no E8) and what the test writes after it.
template <typename Write>
Bytes one_frame(std::size_t decoded_size, Write write) {
    Bytes bits;
    lzx::BitWriter writer(bits);
    // The single header bit is 0, so no E8 file size follows. This matches
    // LzxStreamBuilder::start_bits.
    writer.write(0, 1);
    write(writer);
    // Pads with 32 zero bits, so the stored bytes go on past the fields the test wrote.
    writer.write(0, 32);
    writer.align_to_word();
    // This is the same head that framed() gives a last frame: 0xFF, then the decoded size and the
    // stored size, each big-endian in 16 bits. Sizes above 65535 keep only their low 16 bits.
    Bytes stream = {0xFF, static_cast<std::uint8_t>(decoded_size >> 8),
                    static_cast<std::uint8_t>(decoded_size), static_cast<std::uint8_t>(bits.size() >> 8),
                    static_cast<std::uint8_t>(bits.size())};
    stream.insert(stream.end(), bits.begin(), bits.end());
    stream.insert(stream.end(), 5, 0);
    return stream;
}

// end_frame always pushes a frame, so the result has at least one frame, and its last frame
// carries the 0xFF head. The callback must leave its last frame open.
Bytes built(unsigned window_bits, const std::function<void(LzxStreamBuilder&)>& build) {
    LzxStreamBuilder builder(window_bits);
    build(builder);
    builder.end_frame();
    return builder.framed();
}

TEST(LzxDecoder, DamagedStreamsGiveBadData) {
    const Bytes good = compress(make_text(70000), &window_32k).bytes;
    // The first frame's head is its 16-bit big-endian stored size, so this is the offset of the
    // second head. For example, head bytes 0x12 0x34 give 2 + 4660 = 4662.
    const std::size_t first_frame = 2 + (std::size_t{good[0]} << 8 | good[1]);
    // 70000 bytes make two 32768-byte frames and a last one of 4464. The third head, at last_head,
    // is therefore the 0xFF head of the last frame.
    const std::size_t last_head =
        first_frame + 2 + (std::size_t{good[first_frame]} << 8 | good[first_frame + 1]);

    struct Case {
        const char* name;
        Bytes stream;
        std::size_t decoded_size;
    };
    // "cut inside the last frame head" keeps the 0xFF and the decoded size, but drops the stored
    // size.
    std::vector<Case> cases = {
        {"one byte", {0x12}, 100},
        {"frame head only", Bytes(good.begin(), good.begin() + 2), 70000},
        {"cut inside the first frame", Bytes(good.begin(), good.begin() + 700), 70000},
        {"cut after the first frame",
         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(first_frame)), 70000},
        {"cut inside the last frame head",
         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(last_head + 3)), 70000},
        {"cut inside the last frame", Bytes(good.begin(), good.end() - 20), 70000},
    };
    // Each unknown type is followed by a block size of 100, written as 16 high bits of 0 and 8 low
    // bits of 100, the same layout the builder uses.
    for (unsigned type : {0u, 4u, 5u, 6u, 7u}) {
        cases.push_back({"unknown block type",
                         one_frame(100,
                                   [&](lzx::BitWriter& w) {
                                       w.write(type, 3);
                                       w.write(0, 16);
                                       w.write(100, 8);
                                   }),
                         100});
    }
    cases.push_back({"pretree is no complete code",
                     one_frame(100,
                               [](lzx::BitWriter& w) {
                                   // After type 1 and the size, twenty 4-bit lengths of 1 follow.
                                   // Twenty one-bit codes fill the code space ten times over
                                   // (Kraft sum 20 × 1/2 = 10).
                                   w.write(1, 3);
                                   w.write(0, 16);
                                   w.write(100, 8);
                                   for (int i = 0; i < 20; ++i) w.write(1, 4);
                               }),
                     100});
    cases.push_back(
        {"match reaches before the stream start",
         built(15,
               [](LzxStreamBuilder& b) {
                   // Only two bytes exist when the match starts, and its formatted offset of 12
                   // reaches further back. The decoded size is 2 + 5 = 7.
                   b.compressed_block(BlockType::verbatim, {literal('a'), literal('b'), match(5, 10 + 2)});
               }),
         7});
    cases.push_back({"repeated offset of zero from an uncompressed block",
                     built(15,
                           [](LzxStreamBuilder& b) {
                               // The uncompressed block sets the first repeated offset to 0. The
                               // formatted offset 0 then selects that repeated offset, and the
                               // decoded size is 4 + 3 + 1 = 8.
                               b.uncompressed_block(Bytes{1, 2, 3, 4}, {0, 1, 1});
                               b.compressed_block(BlockType::verbatim, {match(3, 0), literal('x')});
                           }),
                     8});
    cases.push_back({"repeated offset beyond the window",
                     built(15,
                           [](LzxStreamBuilder& b) {
                               Bytes filler = make_noise(40000);
                               // The first frame holds exactly 32768 decoded bytes, as framed()
                               // requires of every frame before the last.
                               b.uncompressed_block(std::span(filler).first(32768), {40000, 1, 1});
                               b.end_frame();
                               b.uncompressed_block(std::span(filler).subspan(32768), {40000, 1, 1});
                               // The match reuses the repeated offset 40000, which is larger than
                               // the 32768-byte window. The decoded size of 0 makes the loop below
                               // use a capacity of 70000.
                               b.compressed_block(BlockType::verbatim, {match(3, 0), literal('x')});
                           }),
                     0});
    {
        // With one frame, byte 0 is 0xFF and bytes 1 and 2 hold the decoded size 150 (0x00, 0x96).
        Bytes past_frame = built(15, [](LzxStreamBuilder& b) {
            std::vector<Token> tokens;
            for (int i = 0; i < 100; ++i) tokens.push_back(literal(static_cast<std::uint8_t>(i)));
            tokens.push_back(match(50, 60 + 2));
            b.compressed_block(BlockType::verbatim, tokens);
        });
        past_frame[2] = 120;  // the last frame is said to hold 120 bytes, the match ends at 150
        cases.push_back({"match runs past the frame end", past_frame, 150});
    }
    {
        Bytes bad = good;
        bad[0] = 0x7F;  // the first frame claims more bytes than the stream holds
        cases.push_back({"frame longer than the stream", bad, 70000});
        bad = good;
        // Bytes last_head + 1 and + 2 are the decoded size in the 0xFF head.
        bad[last_head + 1] = 0;
        bad[last_head + 2] = 0;
        cases.push_back({"last frame of zero bytes", bad, 70000});
        bad[last_head + 1] = 0x80;
        // 0x8001 is 32769. Both bytes are rewritten, so the previous case's zeros do not carry
        // over.
        bad[last_head + 2] = 0x01;
        cases.push_back({"last frame above 32768 bytes", bad, 70000});
        bad = good;
        // Changes the low byte of the last frame's stored size by minus 40, modulo 256.
        bad[last_head + 4] = static_cast<std::uint8_t>(bad[last_head + 4] - 40);
        cases.push_back({"last frame's bits run past its bytes", bad, 70000});
        // Keeps both full frames but stops just before the 0xFF head.
        bad = Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(last_head));
        cases.push_back({"no last frame", bad, 70000});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t capacity = c.decoded_size == 0 ? 70000 : c.decoded_size;
        EXPECT_EQ(decompress(c.stream, &window_32k, capacity).status, Status::bad_data);
    }
}

TEST(LzxDecoder, EndBytesAreNotNeeded) {
    const Bytes data = make_text(70000);
    Bytes stream = compress(data, &window_32k).bytes;
    // Drops the 5 trailing end bytes that follow the last frame.
    stream.resize(stream.size() - 5);
    Coded out = decompress(stream, &window_32k, data.size());
    EXPECT_EQ(out.status, Status::ok);
    EXPECT_TRUE(out.bytes == data);
}

// Random damage to valid streams: the decoder ends with a status, never reads outside the
// stream (the sanitizer build checks), never hangs. Fixed seed, bounded time.
TEST(LzxDecoder, MutatedStreamsFailCleanly) {
    struct Sample {
        Bytes stream;
        std::size_t size;
        CodecParameters parameters;
    };
    std::vector<Sample> samples;
    // Each input is compressed twice: once with the 32K parameters, and once with null parameters
    // that is decoded with window_of(17).
    for (const Bytes& data : {make_text(70000), make_records(40000), make_mixed(100000)}) {
        samples.push_back({compress(data, &window_32k).bytes, data.size(), window_32k});
        samples.push_back({compress(data, nullptr).bytes, data.size(), window_of(17)});
    }
    for (const HandMadeStream& s : hand_made_streams()) {
        samples.push_back({s.stream, s.expected.size(), window_of(s.window_bits)});
    }

    // The fixed seed repeats the same damage on every run. Both the 8-second deadline and the
    // limit of 4000 rounds bound the test's time.
    std::mt19937 random(20261214);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    int rounds = 0, decoded = 0;
    for (; rounds < 4000 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        const Sample& sample = samples[random() % samples.size()];
        Bytes stream = sample.stream;
        // Applies one to three changes. The emptiness check matters because truncating at 0 can
        // empty the stream, and random() % size would then divide by zero.
        for (unsigned n = 1 + random() % 3; n-- > 0 && !stream.empty();) {
            std::size_t at = random() % stream.size();
            // There are five kinds of change: flip one bit, replace a byte, truncate at at, insert
            // a random byte, and erase one byte.
            switch (random() % 5) {
                case 0:
                    stream[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                    break;
                case 1:
                    stream[at] = static_cast<std::uint8_t>(random());
                    break;
                case 2:
                    stream.resize(at);
                    break;
                case 3:
                    stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                  static_cast<std::uint8_t>(random()));
                    break;
                default:
                    stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
            }
        }
        // One round in eight gets a random capacity from 0 to the full size, which can provoke
        // destination_too_small.
        std::size_t capacity = random() % 8 == 0 ? random() % (sample.size + 1) : sample.size;
        Coded out = decompress(stream, &sample.parameters, capacity);
        ASSERT_TRUE(out.status == Status::ok || out.status == Status::bad_data ||
                    out.status == Status::destination_too_small);
        decoded += out.status == Status::ok;
    }
    // At least 101 rounds must finish before the deadline. The rounds and successful decodes are
    // recorded as test properties.
    EXPECT_GT(rounds, 100);
    RecordProperty("rounds", rounds);
    RecordProperty("decoded", decoded);
}

}  // namespace
}  // namespace xmem::test
