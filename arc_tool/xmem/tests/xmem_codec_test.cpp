// The XMem codec through its public interface: round trips, the frame layout, sizes, the two
// windows and the parameter checks.
#include "arc_tool/xmem/xmem_codec.h"

#include <gtest/gtest.h>

#include "codec_helpers.h"
#include "test_corpus.h"

namespace xmem::test {
namespace {

// Reads the two bytes at `at` as a big-endian value, the form of every length in a frame head;
// bytes 0x11 0x70 give 4464. The caller must keep at + 1 inside b.
std::size_t load_be16(const Bytes& b, std::size_t at) {
    return std::size_t{b[at]} << 8 | b[at + 1];
}

// Every case goes through both windows and must come back byte for byte. 32769 bytes is one full
// frame of 32768 plus a last frame of 1 byte, and 70000 zero bytes span three frames.
TEST(XmemRoundTrip, BothWindowsManyInputs) {
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"one byte", {0x00}},
        {"two bytes", {0xE8, 0xE8}},
        {"text", make_text(100000)},
        {"records", make_records(90000)},
        {"noise", make_noise(40000)},
        {"single value", Bytes(70000, 0)},
        {"repeats", make_repeats(200000)},
        {"frame and one byte", make_text(32769, 3)},
        {"copies at 32 KiB window reach", make_far_repeats(200000, 32765)},
        {"copies at 128 KiB window reach", make_far_repeats(400000, 131069)},
    };
    // nullptr makes the codec use the header's defaults, a 128 KiB window, which is why the trace
    // labels it 128k. The cast gives the braced list a single element type.
    for (const CodecParameters* parameters : {&window_32k, static_cast<const CodecParameters*>(nullptr)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (parameters ? " 32k" : " 128k"));
            Coded stream = compress(c.data, parameters);
            ASSERT_EQ(stream.status, Status::ok);
            // The original size is a large enough capacity, because the decoder writes exactly the
            // sizes the frame heads give.
            Coded back = decompress(stream.bytes, parameters, c.data.size());
            ASSERT_EQ(back.status, Status::ok);
            EXPECT_TRUE(back.bytes == c.data);
        }
    }
}

// Blocks are planned over a partition: any partition of whole frames gives a stream that
// decodes the same.
TEST(XmemRoundTrip, Partitions) {
    // The 1500000 bytes make 46 frames (45 full and one of 25440). The partitions hold 1, 3 and 16
    // frames, and 0x800000, the largest allowed, is bigger than the input, so the input is one
    // partition.
    const Bytes data = make_mixed(1500000);
    for (std::uint32_t partition : {0x8000u, 0x18000u, 0x80000u, 0x800000u}) {
        SCOPED_TRACE(partition);
        // The fields are flags, window_size and partition_size. Each partition here is a whole
        // number of frames, so compression accepts it.
        const CodecParameters parameters{0, 0x8000, partition};
        Coded stream = compress(data, &parameters);
        ASSERT_EQ(stream.status, Status::ok);
        // The decoding context is built from the window alone and ignores the partition, so the
        // stream must decode whatever the partition was.
        Coded back = decompress(stream.bytes, &parameters, data.size());
        ASSERT_EQ(back.status, Status::ok);
        EXPECT_TRUE(back.bytes == data);
    }
}

// 70000 bytes: two plain frames of 32768 bytes, a last frame of 4464 bytes, 5 zero bytes.
TEST(XmemFrames, LayoutOf70000Bytes) {
    // 70000 = 2 * 32768 + 4464, so two plain frames come first and the last frame holds 4464
    // bytes.
    const Bytes data = make_text(70000);
    Coded stream = compress(data, &window_32k);
    ASSERT_EQ(stream.status, Status::ok);
    const Bytes& s = stream.bytes;
    std::size_t at = 0;
    // A plain frame head is only its 2-byte length n, so the next frame starts 2 + n on. Its first
    // byte must not be 0xFF, or it would read as the last-frame marker.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_NE(s[at], 0xFF);
        at += 2 + load_be16(s, at);
    }
    // The last frame is 0xFF, the uncompressed length at +1 and the compressed length at +3, and
    // its data starts at +5.
    ASSERT_EQ(s[at], 0xFF);
    EXPECT_EQ(load_be16(s, at + 1), 4464u);
    // Skipping the 5-byte head and the stored bytes must leave exactly the 5-byte end marker.
    at += 5 + load_be16(s, at + 3);
    ASSERT_EQ(s.size(), at + 5);
    EXPECT_EQ(Bytes(s.begin() + static_cast<std::ptrdiff_t>(at), s.end()), Bytes(5, 0));
}

TEST(XmemFrames, MultipleOfTheFrameSizeEndsWithAFullLastFrame) {
    // 65536 bytes is exactly two frames, so the second frame is the last one and takes the 0xFF
    // head with length 32768. No empty frame follows it.
    const Bytes data = make_records(65536);
    Coded stream = compress(data, nullptr);
    ASSERT_EQ(stream.status, Status::ok);
    std::size_t at = 2 + load_be16(stream.bytes, 0);
    ASSERT_EQ(stream.bytes[at], 0xFF);
    EXPECT_EQ(load_be16(stream.bytes, at + 1), 32768u);
    // The total is the first frame, the 5-byte last head, its stored bytes and the 5-byte end
    // marker.
    EXPECT_EQ(stream.bytes.size(), at + 5 + load_be16(stream.bytes, at + 3) + 5);
}

TEST(XmemFrames, EmptyInputGivesNoBytes) {
    // With no input, the encoder returns before it writes anything, even the end marker.
    Coded stream = compress({}, &window_32k);
    EXPECT_EQ(stream.status, Status::ok);
    EXPECT_TRUE(stream.bytes.empty());
    // An empty source decodes to nothing with status ok, whatever the capacity.
    Coded back = decompress({}, &window_32k, 100);
    EXPECT_EQ(back.status, Status::ok);
    EXPECT_TRUE(back.bytes.empty());
}

TEST(XmemSizes, CompressesAndBoundsTheGrowthOfNoise) {
    const Bytes text = make_text(500000);
    Coded packed = compress(text, &window_32k);
    ASSERT_EQ(packed.status, Status::ok);
    EXPECT_LT(packed.bytes.size(), text.size() * 35 / 100);

    // One MiB of a single byte is 32 frames, so the bound allows under 100 bytes per frame.
    const Bytes runs(1 << 20, 'z');
    packed = compress(runs, nullptr);
    ASSERT_EQ(packed.status, Status::ok);
    EXPECT_LT(packed.bytes.size(), 32u * 100);  // a block head and trees per frame

    // Noise goes into uncompressed blocks: 16 bytes of block head and 2 of frame head per frame.
    const Bytes noise = make_noise(300000);
    packed = compress(noise, nullptr);
    ASSERT_EQ(packed.status, Status::ok);
    // Ceiling division gives 10 frames for 300000 bytes: 9 full frames and one of 5088. The extra
    // 3 bytes are the last head's 5 bytes against a plain head's 2, and the 5 bytes are the end
    // marker.
    const std::size_t frames = (noise.size() + 32767) / 32768;
    EXPECT_LE(packed.bytes.size(), noise.size() + frames * 18 + 3 + 5);
}

TEST(XmemSizes, DestinationTooSmall) {
    const Bytes data = make_text(80000);
    // The size of the stream made with the helper's default capacity, the exact number of bytes it
    // needs.
    const std::size_t needed = compress(data, nullptr).bytes.size();
    // needed - 5 and needed - 1 fall short only at the end marker, which the encoder checks after
    // the last frame.
    for (std::size_t capacity : {std::size_t{1}, std::size_t{100}, needed / 2, needed - 5, needed - 1}) {
        SCOPED_TRACE(capacity);
        EXPECT_EQ(compress(data, nullptr, capacity).status, Status::destination_too_small);
    }
    // The exact size is enough, with no slack needed.
    EXPECT_EQ(compress(data, nullptr, needed).status, Status::ok);

    Coded stream = compress(data, nullptr);
    // One byte short fails on the last frame. With capacity 0 even the first 32768-byte frame does
    // not fit.
    EXPECT_EQ(decompress(stream.bytes, nullptr, data.size() - 1).status, Status::destination_too_small);
    EXPECT_EQ(decompress(stream.bytes, nullptr, 0).status, Status::destination_too_small);
}

// max_encoded_size is a capacity that never runs short, for data that does not shrink too.
TEST(XmemSizes, EncodedSizeLimitHoldsEveryStream) {
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"one byte of noise", make_noise(1)},
        {"odd noise", make_noise(32767)},
        {"a frame of noise", make_noise(32768)},
        {"noise and one byte", make_noise(32769)},
        {"noise over partitions", make_noise(0x80000 * 2 + 12345)},
        {"text", make_text(100001)},
        {"text in noise",
         [] {
             // 40000 bytes of text go in at offset 20000 of 40000 bytes of noise, giving 80000
             // bytes, so some frames hold both.
             Bytes mixed = make_noise(40000);
             const Bytes text = make_text(40000);
             mixed.insert(mixed.begin() + 20000, text.begin(), text.end());
             return mixed;
         }()},
    };
    for (const CodecParameters* parameters : {&window_32k, static_cast<const CodecParameters*>(nullptr)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // For 32769 bytes of noise the limit is 32769 + 2 frames * 37 + 5 = 32848.
            const std::size_t limit = max_encoded_size(c.data.size());
            Coded stream = compress(c.data, parameters, limit);
            ASSERT_EQ(stream.status, Status::ok);
            EXPECT_LE(stream.bytes.size(), limit);
        }
    }
}

// max_decoded_size reads the frame heads: exact for a whole stream, the frames that fit for a
// cut one, nothing for bytes that are no stream.
TEST(XmemSizes, DecodedSizeLimitFromTheFrameHeads) {
    // The same 70000-byte layout as above: two plain frames, then a last frame of 4464 bytes.
    const Bytes data = make_text(70000);
    const Coded stream = compress(data, &window_32k);
    ASSERT_EQ(stream.status, Status::ok);
    // The length of the first frame, head included.
    const std::size_t first_frame = 2 + load_be16(stream.bytes, 0);
    const struct {
        const char* name;
        Bytes source;
        std::size_t expected;
    } cases[] = {
        {"whole stream", stream.bytes, 70000},
        {"without the end marker", Bytes(stream.bytes.begin(), stream.bytes.end() - 5), 70000},
        {"cut in the last frame", Bytes(stream.bytes.begin(), stream.bytes.end() - 10), 65536},
        {"first frame only", Bytes(stream.bytes.begin(), stream.bytes.begin() + first_frame), 32768},
        {"cut in the first frame", Bytes(stream.bytes.begin(), stream.bytes.begin() + first_frame - 1), 0},
        {"empty", {}, 0},
        {"last frame of size 0", {0xFF, 0x00, 0x00, 0x00, 0x00}, 0},
        {"last frame too large", {0xFF, 0x80, 0x01, 0x00, 0x00}, 0},
        {"head longer than the bytes", {0x7F, 0xFF, 1, 2, 3}, 0},
        {"zero-length frames", Bytes(10, 0), 5 * 32768},
    };
    // Expected values: without the end marker the result is still 70000, because the marker is
    // never read. Cutting inside the last frame leaves only the two plain frames (65536). A last
    // frame of size 0 or of 0x8001 stops the walk. A head claiming 0x7FFF bytes when 3 remain
    // stops it too. Ten zero bytes read as five plain frames of stored length 0, each counting
    // 32768.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(max_decoded_size(c.source.data(), c.source.size()), c.expected);
    }
}

// LZX streams carry no record of their window: a stream read with the other window reads its
// main tree with the wrong number of position slots and fails.
TEST(XmemWindows, MismatchFails) {
    // 200000 bytes of text is compressible, so the streams hold trees that depend on the window.
    const Bytes data = make_text(200000);
    Coded small = compress(data, &window_32k);
    Coded large = compress(data, nullptr);
    EXPECT_EQ(decompress(small.bytes, nullptr, data.size()).status, Status::bad_data);
    EXPECT_EQ(decompress(large.bytes, &window_32k, data.size()).status, Status::bad_data);

    // Incompressible input is stored in uncompressed blocks, which do not depend on the window.
    const Bytes noise = make_noise(50000);
    // Noise is stored, so a stream made with the 32 KiB window reads back with the 128 KiB one.
    Coded stored = compress(noise, &window_32k);
    Coded read = decompress(stored.bytes, nullptr, noise.size());
    EXPECT_EQ(read.status, Status::ok);
    EXPECT_TRUE(read.bytes == noise);
}

TEST(XmemContexts, ReusedForIndependentStreams) {
    CompressionContextPtr compressor;
    DecompressionContextPtr decompressor;
    // The flags argument is 0; the codec ignores it.
    ASSERT_EQ(CreateCompressionContext(0, &window_32k, 0, compressor), Status::ok);
    ASSERT_EQ(CreateDecompressionContext(0, &window_32k, 0, decompressor), Status::ok);
    for (const Bytes& data : {make_text(50000, 1), make_records(70000), make_text(33000, 2)}) {
        // Capacity of input + 1000 bytes; size goes in as the capacity and comes out as the bytes
        // written.
        Bytes stream(data.size() + 1000);
        std::size_t size = stream.size();
        ASSERT_EQ(Compress(*compressor, stream.data(), &size, data.data(), data.size()), Status::ok);
        stream.resize(size);
        // Equal bytes to a fresh context's stream show that reset leaves nothing from the previous
        // input.
        EXPECT_TRUE(stream == compress(data, &window_32k).bytes) << "no state left from an earlier stream";
        Bytes out(data.size());
        size = out.size();
        // The decoder resets at the start of each call, so one context decodes each stream on its
        // own.
        ASSERT_EQ(Decompress(*decompressor, out.data(), &size, stream.data(), stream.size()), Status::ok);
        EXPECT_EQ(size, data.size());
        EXPECT_TRUE(out == data);
    }
}

TEST(XmemContexts, BytesAfterTheLastFrameAreNotRead) {
    const Bytes data = make_text(40000);
    Bytes stream = compress(data, nullptr).bytes;
    // Sixteen bytes of 0xAB after the end marker. Decoding stops at the last frame, so neither the
    // marker nor these bytes are read.
    stream.insert(stream.end(), 16, 0xAB);
    Coded back = decompress(stream, nullptr, data.size());
    EXPECT_EQ(back.status, Status::ok);
    EXPECT_TRUE(back.bytes == data);
}

// Compression checks the codec type, the window and the partition. Decompression checks only the
// type and the window, so partition-only errors give ok there.
TEST(XmemParameters, Checked) {
    struct Case {
        const char* name;
        int codec_type;
        CodecParameters parameters;
        Status compression;
        Status decompression;
    };
    const Case cases[] = {
        {"32 KiB window", 0, {0, 0x8000, 0x80000}, Status::ok, Status::ok},
        {"2 MiB window", 0, {0, 0x200000, 0x80000}, Status::ok, Status::ok},
        {"other codec", 1, {0, 0x8000, 0x80000}, Status::bad_parameters, Status::bad_parameters},
        {"window below 32 KiB", 0, {0, 0x4000, 0x80000}, Status::bad_parameters, Status::bad_parameters},
        {"window above 2 MiB", 0, {0, 0x400000, 0x80000}, Status::bad_parameters, Status::bad_parameters},
        {"window not a power of two",
         0,
         {0, 0x9000, 0x80000},
         Status::bad_parameters,
         Status::bad_parameters},
        {"partition of no whole frames", 0, {0, 0x8000, 0x9000}, Status::bad_parameters, Status::ok},
        {"empty partition", 0, {0, 0x8000, 0}, Status::bad_parameters, Status::ok},
        {"partition above 8 MiB", 0, {0, 0x8000, 0x1000000}, Status::bad_parameters, Status::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompressionContextPtr compressor;
        DecompressionContextPtr decompressor;
        EXPECT_EQ(CreateCompressionContext(c.codec_type, &c.parameters, 0, compressor), c.compression);
        EXPECT_EQ(CreateDecompressionContext(c.codec_type, &c.parameters, 0, decompressor), c.decompression);
        // The context is set only when creation succeeds.
        EXPECT_EQ(compressor != nullptr, c.compression == Status::ok);
    }
    CompressionContextPtr defaults;
    // nullptr takes the defaults, a 0x20000 window and a 0x80000 partition, and both pass the
    // checks.
    EXPECT_EQ(CreateCompressionContext(0, nullptr, 0, defaults), Status::ok);
}

}  // namespace
}  // namespace xmem::test
