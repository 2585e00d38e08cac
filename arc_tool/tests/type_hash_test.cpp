/*
 * Compares Crc32Update with zlib's crc32 over random starts and lengths and across split calls,
 * and checks the standard check value. It also pins TypeHashOfClassName and HashText to known
 * outputs.
 */
#include "arc_tool/type_hash.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace {

// zlib's crc32 started from 0 serves as the reference.
std::uint32_t ZlibCrc(const std::uint8_t* bytes, std::size_t length) {
    return static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(length)));
}

TEST(Crc32, EqualsZlibForAnyLengthAndAlignment) {
    // A fixed seed makes a failing start and length repeat on every run.
    std::mt19937 rng(108);
    std::vector<std::uint8_t> buffer(1100);
    for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
    for (int round = 0; round < 400; ++round) {
        // Starts 0 to 7 and lengths up to 1000 cover each of eight alignments.
        const std::size_t start = rng() % 8;
        const std::size_t length = rng() % 1001;
        std::uint32_t crc = 0;
        Crc32Update(length, buffer.data() + start, &crc);
        ASSERT_EQ(crc, ZlibCrc(buffer.data() + start, length)) << "start " << start << " length " << length;
    }
    // Every length from 0 to 24 at start 3 covers the short tails.
    for (std::size_t length = 0; length <= 24; ++length) {
        std::uint32_t crc = 0;
        Crc32Update(length, buffer.data() + 3, &crc);
        ASSERT_EQ(crc, ZlibCrc(buffer.data() + 3, length)) << "length " << length;
    }
}

TEST(Crc32, ContinuesAcrossCalls) {
    std::vector<std::uint8_t> bytes(777);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    // Splits at 0 and at the full length pass an empty span, which must leave crc unchanged.
    for (std::size_t split : {0u, 1u, 5u, 8u, 13u, 400u, 777u}) {
        std::uint32_t crc = 0;
        Crc32Update(split, bytes.data(), &crc);
        Crc32Update(bytes.size() - split, bytes.data() + split, &crc);
        EXPECT_EQ(crc, ZlibCrc(bytes.data(), bytes.size())) << "split " << split;
    }
}

TEST(Crc32, StandardCheckValue) {
    // 0xCBF43926 is the standard CRC-32 check value for the digits 1 to 9, and empty input gives
    // 0.
    EXPECT_EQ(Crc32OfString("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32OfString(""), 0u);
}

TEST(TypeHash, OfClassNames) {
    struct Case {
        std::string_view className;
        std::uint32_t hash;
    };
    const Case cases[] = {
        {"rTexture", 0x241F5DEB},    {"rAIConditionTree", 0x785E6622}, {"rLayout", 0x15302EF4},
        {"rGUIMessage", 0x242BB29A}, {"rModel", 0x58A15856},
    };
    // rTexture maps to 0x241F5DEB, the hash shown as tex in the extraction tests.
    for (const Case& c : cases) EXPECT_EQ(TypeHashOfClassName(c.className), c.hash) << c.className;
}

TEST(TypeHash, HashTextIsEightUpperCaseDigits) {
    EXPECT_EQ(HashText(0x241F5DEB), "241F5DEB");
    EXPECT_EQ(HashText(0x0000ABCD), "0000ABCD");
    EXPECT_EQ(HashText(0), "00000000");
    EXPECT_EQ(HashText(0xFFFFFFFF), "FFFFFFFF");
}

}  // namespace
