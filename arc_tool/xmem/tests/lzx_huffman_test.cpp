// Code construction and table decoding of the LZX Huffman trees.
#include "arc_tool/xmem/lzx_huffman.h"

#include <gtest/gtest.h>

#include <random>

namespace xmem::lzx {
namespace {

// Sums 2^(max_length − l) over the nonzero lengths. A complete code gives exactly 2^max_length.
// For example, lengths {1, 0, 1} with max 7 give 64 + 64 = 128.
std::uint64_t kraft_sum(std::span<const std::uint8_t> lengths, unsigned max_length) {
    std::uint64_t sum = 0;
    for (std::uint8_t l : lengths) {
        if (l != 0) sum += std::uint64_t{1} << (max_length - l);
    }
    return sum;
}

TEST(HuffmanLengths, LimitedAndComplete) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> frequencies;
        unsigned max_length;
    };
    // Fibonacci weights make an unlimited code grow by one bit per symbol, so the 16-bit limit has
    // to act.
    std::vector<std::uint32_t> fibonacci(40);
    fibonacci[0] = fibonacci[1] = 1;
    for (std::size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
    // 655 symbols of weight 1 beside one dominant symbol must all fit within 16 bits.
    std::vector<std::uint32_t> wide(656, 1);
    wide[3] = 1000000;
    std::vector<std::uint32_t> aligned = {1, 0, 0, 900, 0, 0, 3, 0};
    const Case cases[] = {{"fibonacci weights need 39 bits unlimited", fibonacci, 16},
                          {"many rare symbols", wide, 16},
                          {"aligned tree", aligned, 7},
                          {"pretree", {5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 300, 2, 1}, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> lengths(c.frequencies.size());
        // Every case has at least two nonzero frequencies, so the check below can demand a length
        // exactly where the frequency is nonzero.
        build_code_lengths(c.frequencies, c.max_length, true, lengths);
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            EXPECT_LE(lengths[i], c.max_length);
            EXPECT_EQ(lengths[i] != 0, c.frequencies[i] != 0) << "symbol " << i;
        }
        // The limited code must still be complete, with no code space left unused.
        EXPECT_EQ(kraft_sum(lengths, c.max_length), std::uint64_t{1} << c.max_length);
    }
}

TEST(HuffmanLengths, FewSymbolsStillFormACompleteCode) {
    std::vector<std::uint8_t> lengths(8);
    // A single used symbol cannot form a complete code by itself, so with true symbol 0 also gets
    // length 1.
    build_code_lengths(std::vector<std::uint32_t>{0, 0, 0, 0, 0, 7, 0, 0}, 7, true, lengths);
    EXPECT_EQ(lengths, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 1, 0, 0}));
    build_code_lengths(std::vector<std::uint32_t>(8, 0), 7, true, lengths);
    EXPECT_EQ(kraft_sum(lengths, 7), 128u);
    build_code_lengths(std::vector<std::uint32_t>(8, 0), 7, false, lengths);
    EXPECT_EQ(kraft_sum(lengths, 7), 0u);
}

TEST(HuffmanDecoder, ReadsWhatTheCodesWrite) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> frequencies(496);
    // About one symbol in five is unused. The others have weights of either 1 to 3 or up to
    // 100000, which gives a wide spread of code lengths.
    for (auto& f : frequencies) f = random() % 5 == 0 ? 0 : 1 + random() % (random() % 2 ? 3 : 100000);
    std::vector<std::uint8_t> lengths(frequencies.size());
    std::vector<std::uint16_t> codes(frequencies.size());
    build_code_lengths(frequencies, 16, true, lengths);
    assign_codes(lengths, codes);

    std::vector<std::uint32_t> symbols;
    for (int i = 0; i < 20000; ++i) {
        // Only symbols that have a code are written.
        std::uint32_t s = random() % frequencies.size();
        if (lengths[s] != 0) symbols.push_back(s);
    }
    std::vector<std::uint8_t> bits;
    BitWriter writer(bits);
    for (std::uint32_t s : symbols) writer.write(codes[s], lengths[s]);
    writer.align_to_word();

    // The same bits are decoded with two table sizes, both below the 16-bit length limit.
    for (unsigned table_bits : {6u, 11u}) {
        HuffmanDecoder decoder;
        ASSERT_TRUE(decoder.build(lengths, table_bits));
        BitReader reader(bits);
        for (std::uint32_t s : symbols) ASSERT_EQ(decoder.decode(reader), s);
        // Decoding every symbol must not read past the written bits.
        EXPECT_FALSE(reader.overrun());
    }
}

TEST(HuffmanDecoder, RejectsCodesThatAreNotComplete) {
    HuffmanDecoder decoder;
    // Three one-bit codes need 1.5 times the code space.
    EXPECT_FALSE(decoder.build(std::vector<std::uint8_t>{1, 1, 1}, 8)) << "oversubscribed";
    // Lengths 1 and 2 leave a quarter of the code space unused.
    EXPECT_FALSE(decoder.build(std::vector<std::uint8_t>{1, 2, 0, 0}, 8)) << "incomplete";
    EXPECT_FALSE(decoder.build(std::vector<std::uint8_t>{1, 0}, 8)) << "a single code";
    EXPECT_FALSE(decoder.build(std::vector<std::uint8_t>{17, 1}, 8)) << "too long";
    // All-zero lengths are accepted as an empty code, and decoding from an empty code gives
    // invalid_symbol.
    ASSERT_TRUE(decoder.build(std::vector<std::uint8_t>{0, 0, 0}, 8));
    EXPECT_TRUE(decoder.empty());
    std::vector<std::uint8_t> zeros(4, 0);
    BitReader reader(zeros);
    EXPECT_EQ(decoder.decode(reader), HuffmanDecoder::invalid_symbol);
}

}  // namespace
}  // namespace xmem::lzx
