/*
 * Unit tests for the archive format helpers: header block sizes per platform, the packed size
 * word, the 80-byte entry record in both byte orders, magic recognition, and the zlib codec's
 * round trip, error codes and output buffer size.
 */
#include "arc_tool/arc_format.h"

#include <gtest/gtest.h>

#include "arc_tool/tool_settings.h"
#include "arc_tool/zlib_codec.h"

#include <zlib.h>

// On PS3 the size is the 8-byte header plus 80 bytes per entry, unrounded (1 entry gives 88). On
// the other platforms it rounds up to a multiple of 32768: 409 records of 80 bytes take 32720
// bytes and still fit one block with the header, while 410 take 32800 and need two.
TEST(HeaderBlockSize, EndsAtTheFirstMultipleOf32768AboveTheTable) {
    struct Row {
        int platform;
        std::uint32_t count, size;
    } rows[] = {
        {kPlatformPc, 0, 32768},   {kPlatformPc, 1, 32768},     {kPlatformPc, 409, 32768},
        {kPlatformPc, 410, 65536}, {kPlatformXbox, 410, 65536}, {kPlatformPs3, 1, 88},
        {kPlatformPs3, 0, 8},      {kPlatform3ds, 409, 32768},  {kPlatform3ds, 410, 65536},
        {kPlatform3ds, 1, 32768},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(HeaderBlockSize(row.platform, row.count), row.size) << row.platform << " " << row.count;
    }
    EXPECT_EQ(ArcHeaderSize(kPlatform3ds), 12u);
    EXPECT_EQ(ArcHeaderSize(kPlatformPs3), 8u);
}

TEST(PackSizeWord, PacksRealSizeAndFlagByByteOrder) {
    // Little-endian words keep the real size in the low bits and put the flag at bit 29 (2 << 29 =
    // 0x40000000). Big-endian words shift the size up 3 bits over the flag: 100 × 8 + 2 = 802, and
    // kMaxRealSize × 8 + 2 = 0xFFFFFFFA.
    EXPECT_EQ(PackSizeWord(100, 2, false), 100u + 0x40000000u);
    EXPECT_EQ(PackSizeWord(100, 2, true), 802u);
    EXPECT_EQ(PackSizeWord(kMaxRealSize, 2, true), 0xFFFFFFFAu);
}

TEST(ArcEntryRecord, DecodesBothByteOrders) {
    std::array<std::uint8_t, 80> record{};
    ArcEntry entry;
    entry.Path = "dir\\name";
    entry.filenameHash = 0x241F5DEB;
    entry.compressedSize = 1234;
    entry.flags = PackSizeWord(100, 2, true);
    entry.offset = 88;
    // The record holds a 64-byte name, then the hash at byte 64 and the size word in bytes 72 to
    // 75, each word stored in the chosen order.
    EncodeArcEntry(entry, true, record);
    EXPECT_EQ(record[64], 0x24);
    EXPECT_EQ(record[72 + 3], 0x22) << "802 = 0x322 stored big-endian";
    const ArcEntry back = DecodeArcEntry(record, true);
    EXPECT_EQ(back.Path, "dir\\name");
    EXPECT_EQ(back.realSize, 100u);
    EXPECT_EQ(back.unknownFlag, 2u);
    EXPECT_EQ(back.offset, 88u);

    entry.flags = PackSizeWord(100, 2, false);
    EncodeArcEntry(entry, false, record);
    EXPECT_EQ(record[64], 0xEB);
    EXPECT_EQ(record[75], 0x40);
    const ArcEntry little = DecodeArcEntry(record, false);
    EXPECT_EQ(little.realSize, 100u);
    EXPECT_EQ(little.unknownFlag, 2u);
    EXPECT_EQ(little.filenameHash, 0x241F5DEBu);

    // A name filling all 64 bytes without a zero stays inside its field.
    std::fill(record.begin(), record.begin() + 64, std::uint8_t{'a'});
    EXPECT_EQ(DecodeArcEntry(record, false).Path.size(), 64u);
}

TEST(ArcMagic, TellsByteOrderAndEncipheredArchives) {
    struct Row {
        std::array<std::uint8_t, 4> bytes;
        bool recognised, big, enciphered;
    } rows[] = {
        {{'A', 'R', 'C', 0}, true, false, false},    {{'A', 'R', 'C', 'C'}, true, false, true},
        {{0, 'C', 'R', 'A'}, true, true, false},     {{'C', 'C', 'R', 'A'}, true, true, true},
        {{'A', 'R', 'C', 'X'}, false, false, false}, {{0, 'S', 'F', 'H'}, false, false, false},
    };
    // Byte order shows in which end of the magic the zero sits, and a 'C' in place of that zero
    // marks an enciphered archive. "ARCX" and the SFH prefix are not taken as archives.
    for (const Row& row : rows) {
        const ArcMagic magic = ClassifyArcMagic(row.bytes);
        EXPECT_EQ(magic.recognised, row.recognised);
        if (!row.recognised) continue;
        EXPECT_EQ(magic.order == ArcByteOrder::big, row.big);
        EXPECT_EQ(magic.enciphered, row.enciphered);
        EXPECT_EQ(ArcMagicBytes(row.big, row.enciphered), row.bytes);
    }
    EXPECT_TRUE(IsSfhPrefix(std::array<std::uint8_t, 4>{0, 'S', 'F', 'H'}));
}

TEST(ZlibCodec, RoundTripsAndNamesItsErrors) {
    std::vector<std::uint8_t> input(5000);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i % 7);
    std::vector<std::uint8_t> packed(ZlibBufferSize(5000));
    std::size_t packed_size = 0;
    ASSERT_EQ(CompressZlib(input, packed, packed_size), 0);
    packed.resize(packed_size);
    EXPECT_EQ(packed[0], 0x78) << "zlib format header";

    std::vector<std::uint8_t> out(5000);
    std::size_t produced = 0;
    EXPECT_EQ(DecompressZlib(packed, out, produced), 0);
    EXPECT_EQ(produced, 5000u);
    EXPECT_EQ(out, input);

    // Cut short: data error. realSize smaller than the data: buffer error.
    EXPECT_EQ(DecompressZlib(std::span(packed).first(packed.size() / 2), out, produced), Z_DATA_ERROR);
    std::vector<std::uint8_t> small(100);
    // The stream holds 5000 bytes, so a 100-byte output fills before the end and the call reports
    // a buffer error.
    EXPECT_EQ(DecompressZlib(packed, small, produced), Z_BUF_ERROR);
    std::vector<std::uint8_t> garbage = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(DecompressZlib(garbage, out, produced), Z_DATA_ERROR);
    // Trailing bytes after the stream end (the writer's 4 zero bytes, cipher padding) are ignored.
    packed.insert(packed.end(), 4, 0);
    EXPECT_EQ(DecompressZlib(packed, out, produced), 0);

    EXPECT_STREQ(ZlibErrorName(-2), "Stream error");
    EXPECT_STREQ(ZlibErrorName(-3), "Data error");
    EXPECT_STREQ(ZlibErrorName(-4), "Memory error");
    EXPECT_STREQ(ZlibErrorName(-5), "Buffer error");
    EXPECT_EQ(ZlibErrorName(-6), nullptr);

    // The buffer size leaves room for incompressible data in one call.
    std::vector<std::uint8_t> noise(65536);
    std::uint32_t state = 1;
    // A fixed linear congruential sequence, taking the top 8 bits of each state, stands for data
    // that does not compress.
    for (auto& b : noise) b = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 24);
    std::vector<std::uint8_t> noise_packed(ZlibBufferSize(65536));
    EXPECT_EQ(CompressZlib(noise, noise_packed, packed_size), 0);
    // Deflated noise comes out larger than its 65536 bytes and still fits the buffer in one call,
    // so ZlibBufferSize allows more than the input size.
    EXPECT_GT(packed_size, noise.size());
}
