// Malformed archives: truncations, absurd counts and offsets, random bytes after "IBIS". The
// reader must answer every one with contents inside the buffer or a message, never more.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <span>

#include "afs_tool/archive_reader.h"
#include "afs_tool/ibis_format.h"
#include "test_support.h"

namespace afs {
namespace {

using afs_test::bytes;

// Every member the reader accepts lies inside the data it returns, and the data lies inside
// the file; anything else must come with a message.
void check_answer(std::span<const std::uint8_t> file, const std::string& name) {
    const ArchiveContents contents = read_archive(file, name, "fuzz.bin");
    if (!contents.errors.empty()) {
        EXPECT_TRUE(contents.members.empty());
        return;
    }
    ASSERT_TRUE(contents.data.empty() ||
                (contents.data.data() >= file.data() &&
                 contents.data.data() + contents.data.size() == file.data() + file.size()));
    ASSERT_LE(contents.members.size(), 1000u);
    for (const MemberLocation& member : contents.members) {
        if (member.size == 0) continue;
        ASSERT_LE(std::uint64_t{member.offset} + member.size, contents.data.size());
        const auto span = member_bytes(contents.data, member);
        ASSERT_EQ(span.size(), member.size);
    }
}

std::vector<bytes> seeds() {
    return {
        build_archive(ArchiveKind::plain_ibis, std::vector<bytes>{{1, 2, 3}, {4, 5, 6, 7, 8}}),
        build_archive(ArchiveKind::plain_ibis, std::vector<bytes>(9, bytes{0xAA})),
        build_archive(ArchiveKind::ibis_afs, std::vector<bytes>{{0x5A}, {}, bytes(10, 3)}),
    };
}

TEST(MalformedArchives, EveryTruncationIsReadOrReported) {
    for (const bytes& seed : seeds()) {
        // The AFS seed is large; every length near its table and its members, a stride elsewhere.
        for (std::size_t length = 0; length <= seed.size();
             length += (length < 4096 || seed.size() - length < 4096) ? 1 : 509) {
            const auto cut = std::span(seed).first(length);
            check_answer(cut, "ST01");
            check_answer(cut, "TAVROS2");
        }
    }
}

TEST(MalformedArchives, AbsurdCountsOffsetsAndSizes) {
    const std::vector<std::uint32_t> values{0,  1,          7,          8,          63,        64,
                                            65, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF8, 0xFFFFFFFF};
    for (const bytes& seed : seeds()) {
        const std::size_t base = has_afs_marker(seed) ? 64 : 0;
        for (std::size_t field = base + 4; field < base + 8 + 8 * 3 && field + 4 <= seed.size(); field += 4) {
            for (std::uint32_t value : values) {
                bytes broken = seed;
                afs_test::put32(broken, field, value);
                check_answer(broken, "ST01");
                check_answer(broken, "TAVROS2");
            }
        }
    }
}

TEST(MalformedArchives, RandomBytesAfterTheMagic) {
    std::mt19937 random(20240605);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int round = 0; round < 20000 && std::chrono::steady_clock::now() < deadline; ++round) {
        const std::size_t length = 4 + random() % 300;
        bytes file(length);
        for (auto& byte : file) byte = static_cast<std::uint8_t>(random());
        afs_test::put_text(file, 0, "IBIS");
        // Small counts now and then, so that tables get read and members checked.
        if (length >= 8 && random() % 2 == 0) afs_test::put32(file, 4, random() % 40);
        if (length >= 72 && random() % 4 == 0) {
            afs_test::put_text(file, 64, "AFS");
            afs_test::put32(file, 68, random() % 30);
        }
        check_answer(file, round % 3 == 0 ? "TAVROS2" : "ST01");
    }
}

TEST(MalformedArchives, RandomMutationsOfRealArchives) {
    std::mt19937 random(7);
    std::vector<bytes> files = seeds();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int round = 0; round < 3000 && std::chrono::steady_clock::now() < deadline; ++round) {
        bytes& file = files[round % files.size()];
        const std::size_t base = has_afs_marker(file) ? 64 : 0;
        // The header and table are what matter; they are put back after each round.
        const std::size_t end = std::min(file.size(), base + 96);
        const bytes original(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(end));
        for (int flips = 1 + random() % 4; flips > 0; --flips) {
            file[base + random() % (end - base)] = static_cast<std::uint8_t>(random());
        }
        const std::size_t length = random() % 3 == 0 ? random() % (file.size() + 1) : file.size();
        check_answer(std::span(file).first(length), round % 2 == 0 ? "TAVROS2" : "ST01");
        std::copy(original.begin(), original.end(), file.begin());
    }
}

}  // namespace
}  // namespace afs
