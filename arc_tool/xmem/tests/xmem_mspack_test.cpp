// Our LZX streams against an independent decoder: libmspack reads them from an in-memory cabinet.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "codec_helpers.h"
#include "hand_made_streams.h"
#include "mspack_cabinet.h"
#include "test_corpus.h"

namespace xmem::test {
namespace {

// A case builds its bytes from the window's bit count, so an input can depend on the window.
struct Input {
    const char* name;
    std::function<Bytes(unsigned window_bits)> make;
};

// Indexed by the test parameter. The case named for the window's reach passes (1 << bits) - 40 to
// make_far_repeats: 32728 for 15 bits and 131032 for 17.
const Input inputs[] = {
    {"empty", [](unsigned) { return Bytes{}; }},
    {"one byte", [](unsigned) { return Bytes{'A'}; }},
    {"short text", [](unsigned) { return make_text(1000); }},
    {"text 300 KiB", [](unsigned) { return make_text(300 * 1024); }},
    {"records 200 KiB", [](unsigned) { return make_records(200 * 1024); }},
    {"noise 70000", [](unsigned) { return make_noise(70000); }},
    {"one value 100 KiB", [](unsigned) { return Bytes(100 * 1024, 0x41); }},
    {"repeats 1 MiB", [](unsigned) { return make_repeats(1024 * 1024); }},
    {"two full frames", [](unsigned) { return make_text(65536, 9); }},
    {"copies near the window's reach",
     [](unsigned bits) { return make_far_repeats(600 * 1024, (std::size_t{1} << bits) - 40); }},
    {"copies across frames", [](unsigned) { return make_far_repeats(400 * 1024, 30000, 8); }},
    {"mixed 6 MiB", [](unsigned) { return make_mixed(6 * 1024 * 1024); }},
};

// The parameter is the window's bit count and an index into inputs.
class MspackDecodes : public ::testing::TestWithParam<std::tuple<unsigned, std::size_t>> {};

TEST_P(MspackDecodes, OurStreamByteExact) {
    const auto [window_bits, index] = GetParam();
    const Input& input = inputs[index];
    SCOPED_TRACE(input.name);
    const Bytes data = input.make(window_bits);
    // 1 << 15 and 1 << 17 give the 32 KiB and 128 KiB windows, both powers of two that the codec
    // accepts.
    const CodecParameters parameters{0, 1u << window_bits, 0x80000};
    Coded stream = compress(data, &parameters);
    ASSERT_EQ(stream.status, Status::ok);
    // Empty input gives an empty stream, which would leave the cabinet with no frames, so the test
    // ends here.
    if (data.empty()) {
        EXPECT_TRUE(stream.bytes.empty());
        return;
    }

    // The stream holds no record of its window, so the cabinet is given the bit count for
    // libmspack to use.
    Bytes cabinet = make_cabinet(split_frames(stream.bytes), window_bits);
    Bytes extracted;
    std::string error;
    ASSERT_TRUE(extract_with_mspack(cabinet, extracted, error)) << error;
    EXPECT_TRUE(extracted == data) << "libmspack decoded " << extracted.size() << " bytes of " << data.size();

    // Our own decoder must agree with libmspack on the same stream.
    Coded ours = decompress(stream.bytes, &parameters, data.size());
    ASSERT_EQ(ours.status, Status::ok);
    EXPECT_TRUE(ours.bytes == data);
}

// Two windows times 12 inputs give 24 instances.
INSTANTIATE_TEST_SUITE_P(Windows, MspackDecodes,
                         ::testing::Combine(::testing::Values(15u, 17u),
                                            ::testing::Range(std::size_t{0}, std::size(inputs))),
                         [](const auto& info) {
                             // Characters other than letters and digits become '_', so "one byte"
                             // with 15 bits is named w32k_one_byte.
                             std::string name =
                                 std::string(std::get<0>(info.param) == 15 ? "w32k_" : "w128k_") +
                                 inputs[std::get<1>(info.param)].name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// Blocks that span several frames (a large partition) and one block per frame.
TEST(MspackPartitions, BlocksAcrossFramesAndSingleFrames) {
    // 3 MiB is 96 frames. With 0x8000 each partition is one frame; with 0x800000 the whole input
    // is a single partition.
    const Bytes data = make_mixed(3 * 1024 * 1024, 21);
    for (std::uint32_t partition : {0x8000u, 0x800000u}) {
        SCOPED_TRACE(partition);
        const CodecParameters parameters{0, 0x8000, partition};
        Coded stream = compress(data, &parameters);
        ASSERT_EQ(stream.status, Status::ok);
        Bytes extracted;
        std::string error;
        ASSERT_TRUE(extract_with_mspack(make_cabinet(split_frames(stream.bytes), 15), extracted, error))
            << error;
        EXPECT_TRUE(extracted == data);
    }
}

// The hand-made streams are checked here against libmspack, which shows that they (and so the
// decoder tests built on them) follow the format.
TEST(MspackHandMade, DecodesToTheExpectedBytes) {
    // A stream that libmspack decodes to the expected bytes shows the stream is valid input for
    // the decoder tests.
    for (const HandMadeStream& s : hand_made_streams()) {
        SCOPED_TRACE(s.name);
        Bytes extracted;
        std::string error;
        ASSERT_TRUE(
            extract_with_mspack(make_cabinet(split_frames(s.stream), s.window_bits), extracted, error))
            << error;
        EXPECT_TRUE(extracted == s.expected);
    }
}

}  // namespace
}  // namespace xmem::test
