#include "arc_tool/blowfish.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace {

using namespace std::literals;
using Block = std::array<std::uint8_t, 8>;

// A key of our own with the archive key's length (55); no game's key is used anywhere in the tests.
constexpr std::string_view kTestKey = "Test key for tessary's cipher unit, 55 characters long!";
static_assert(kTestKey.size() == 55);

struct CipherCase {
    std::string_view key;
    Block plain;
    Block cipher;
};

// Expected blocks from an independent Blowfish (Python's `cryptography`), each 4-byte half
// byte-swapped before and after it; produced by blowfish_reference.py in this folder.
const CipherCase kReferenceCases[] = {
    {kTestKey,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0xEB, 0xF6, 0x58, 0xCB, 0x2E, 0xAB, 0x10, 0xBE}},
    {kTestKey,
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07},
     {0x2D, 0xBB, 0x8A, 0x20, 0x17, 0xCF, 0x65, 0x94}},
    {kTestKey,
     {0x82, 0xB7, 0x0E, 0xEE, 0x7F, 0x1A, 0x50, 0x39},
     {0xA5, 0x00, 0x56, 0xDF, 0x4D, 0xCC, 0x7B, 0xCB}},
    // The published all-zero vector 4EF99745 6198DD78, its halves stored little-endian.
    {"\0\0\0\0\0\0\0\0"sv,
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {0x45, 0x97, 0xF9, 0x4E, 0x78, 0xDD, 0x98, 0x61}},
    // A 5-byte key: the schedule cycles through it across word boundaries.
    {"abcde"sv,
     {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F},
     {0xC7, 0xAD, 0x94, 0x90, 0x10, 0x5F, 0xA1, 0x44}},
};

TEST(Blowfish, BlocksMatchIndependentImplementation) {
    for (const CipherCase& c : kReferenceCases) {
        SCOPED_TRACE(testing::PrintToString(c.plain));
        BlowfishInitKey(c.key);
        Block bytes = c.plain;
        BlowfishEncipherBlocks(bytes);
        EXPECT_EQ(bytes, c.cipher);
        BlowfishDecipherBlocks(bytes);
        EXPECT_EQ(bytes, c.plain);
    }
}

TEST(Blowfish, WholeBlocksEachOnTheirOwnAndPartialTailUntouched) {
    const std::vector<std::uint8_t> plain = {0xBE, 0xF0, 0x7E, 0xC2, 0x34, 0x7F, 0x06, 0x6E, 0xD0, 0x8F,
                                             0x5D, 0xC7, 0x51, 0x24, 0x47, 0xE3, 0x40, 0x43, 0x00, 0x02,
                                             0x6B, 0x6E, 0x54, 0x55, 0x94, 0xA0, 0x65, 0x68, 0x5D};
    const std::vector<std::uint8_t> cipher = {0x8B, 0x68, 0x36, 0xCB, 0x18, 0x79, 0x9C, 0x9F, 0x0E, 0x9A,
                                              0xA5, 0x00, 0x79, 0x2F, 0xC2, 0xA6, 0x1D, 0xAC, 0xF2, 0x57,
                                              0x42, 0x29, 0xA7, 0x02, 0x94, 0xA0, 0x65, 0x68, 0x5D};
    BlowfishInitKey(kTestKey);
    std::vector<std::uint8_t> bytes = plain;
    BlowfishEncipherBlocks(bytes);
    EXPECT_EQ(bytes, cipher);
    BlowfishDecipherBlocks(bytes);
    EXPECT_EQ(bytes, plain);

    std::vector<std::uint8_t> shorter(plain.begin(), plain.begin() + 7);
    BlowfishEncipherBlocks(shorter);
    EXPECT_EQ(shorter, std::vector<std::uint8_t>(plain.begin(), plain.begin() + 7));
    BlowfishEncipherBlocks({});
}

TEST(Blowfish, HalvesAreLittleEndianWords) {
    BlowfishInitKey(kTestKey);
    // Bytes 00 01 02 03 04 05 06 07: the left half's most significant byte is 03, its least 00.
    std::uint32_t left = 0x03020100;
    std::uint32_t right = 0x07060504;
    BlowfishEncipher(&left, &right);
    const Block expected = kReferenceCases[1].cipher;
    EXPECT_EQ(left, 0x208ABB2Du);
    EXPECT_EQ(right, 0x9465CF17u);
    EXPECT_EQ(left & 0xFF, expected[0]);
    EXPECT_EQ(right >> 24, expected[7]);
    BlowfishDecipher(&left, &right);
    EXPECT_EQ(left, 0x03020100u);
    EXPECT_EQ(right, 0x07060504u);
}

TEST(Blowfish, RandomBlocksRoundTripAndNewKeyReplacesSchedule) {
    std::mt19937 rng(107);
    std::vector<std::uint8_t> plain(4096);
    for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
    BlowfishInitKey(kTestKey);
    std::vector<std::uint8_t> bytes = plain;
    BlowfishEncipherBlocks(bytes);
    EXPECT_NE(bytes, plain);
    const std::vector<std::uint8_t> first_cipher = bytes;
    BlowfishDecipherBlocks(bytes);
    EXPECT_EQ(bytes, plain);

    // Preparing the same key again gives the same schedule, not one built on the last.
    BlowfishInitKey("abcde");
    BlowfishInitKey(kTestKey);
    BlowfishEncipherBlocks(bytes);
    EXPECT_EQ(bytes, first_cipher);
}

}  // namespace
