// Byte layouts of plain IBIS and IBIS+AFS archives, and the table reader's bounds.
#include "afs_tool/ibis_format.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace afs {
namespace {

using afs_test::bytes;
using afs_test::put32;
using afs_test::put_text;

// The IBIS+AFS frame for the given AFS size and table, with member data still missing.
bytes ibis_afs_frame(std::uint32_t afs_size, const std::vector<MemberLocation>& table) {
    // The IBIS header describes a single member at 64 spanning the whole AFS part; the AFS table
    // offsets that follow count from 64, so AFS offset 0x80000 is file offset 0x80040.
    bytes expected(64 + afs_size, 0);
    put_text(expected, 0, "IBIS");
    put32(expected, 4, 1);
    put32(expected, 8, 64);
    put32(expected, 12, afs_size);
    put_text(expected, 64, std::string_view("AFS\0", 4));
    put32(expected, 68, static_cast<std::uint32_t>(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        put32(expected, 72 + 8 * i, table[i].offset);
        put32(expected, 76 + 8 * i, table[i].size);
    }
    // The last 8 bytes before file offset 0x80040, where member data begins, hold the AFS size and
    // a fixed word.
    put32(expected, 0x80038, afs_size);
    put_text(expected, 0x8003C, std::string_view("\xE0\xA6\x00\x00", 4));
    return expected;
}

TEST(IbisAfsLayout, OneMemberOfOneByte) {
    const std::vector<bytes> members{{0x5A}};
    const bytes archive = build_archive(ArchiveKind::ibis_afs, members);

    // One byte padded to a 2048 block: the AFS size is 0x80000 + 2048, and the file is 64 bytes
    // longer.
    bytes expected = ibis_afs_frame(0x80000 + 2048, {{0x80000, 1}});
    expected[0x80040] = 0x5A;
    ASSERT_EQ(archive.size(), 0x80040u + 2048u);
    EXPECT_EQ(archive, expected);
}

TEST(IbisAfsLayout, MembersOf2048AndZeroBytes) {
    const std::vector<bytes> members{bytes(2048, 0x11), bytes{}};
    const bytes archive = build_archive(ArchiveKind::ibis_afs, members);

    // A 2048-byte member fills its block exactly, so the empty member starts at 0x80800 and the
    // size matches the one-byte case.
    bytes expected = ibis_afs_frame(0x80000 + 2048, {{0x80000, 2048}, {0x80000 + 2048, 0}});
    std::fill(expected.begin() + 0x80040, expected.end(), 0x11);
    EXPECT_EQ(archive, expected);
}

TEST(IbisAfsLayout, EveryMemberStartsOnA2048Boundary) {
    const std::vector<bytes> members{bytes(1, 1), bytes{}, bytes(2049, 2), bytes(3, 3)};
    const ArchiveLayout layout = plan_ibis_afs(std::vector<std::uint64_t>{1, 0, 2049, 3});
    ASSERT_EQ(layout.status, LayoutStatus::ok);
    // 1 byte pads to 0x80800; the empty member takes no space; 2049 bytes round up to 4096, giving
    // 0x81800; 3 bytes end the AFS part at 0x82000, and the file at 0x82040.
    const std::vector<MemberLocation> table{{0x80000, 1}, {0x80800, 0}, {0x80800, 2049}, {0x81800, 3}};
    EXPECT_EQ(layout.members, table);
    EXPECT_EQ(layout.afs_size, 0x82000u);
    EXPECT_EQ(layout.file_size, 0x82040u);

    bytes expected = ibis_afs_frame(0x82000, table);
    expected[64 + 0x80000] = 1;
    std::fill_n(expected.begin() + 64 + 0x80800, 2049, 2);
    std::fill_n(expected.begin() + 64 + 0x81800, 3, 3);
    EXPECT_EQ(build_archive(ArchiveKind::ibis_afs, members), expected);
}

// In plain IBIS the entries hold absolute file offsets, and members are packed without padding: 64
// + 3 = 67.
TEST(PlainIbisLayout, TwoMembersOfThreeAndFiveBytes) {
    const std::vector<bytes> members{afs_test::text_bytes("abc"), afs_test::text_bytes("12345")};
    bytes expected(64, 0);
    put_text(expected, 0, "IBIS");
    put32(expected, 4, 2);
    put32(expected, 8, 64);
    put32(expected, 12, 3);
    put32(expected, 16, 67);
    put32(expected, 20, 5);
    put_text(expected, 64, "abc12345");
    EXPECT_EQ(build_archive(ArchiveKind::plain_ibis, members), expected);
}

TEST(PlainIbisLayout, SevenMembersStillStartAt64) {
    // 8 + 8 × 7 = 64, so seven entries still end at the header's end; the last offset is 64 + 2 ×
    // 6 = 76.
    const ArchiveLayout layout = plan_plain_ibis(std::vector<std::uint64_t>(7, 2));
    EXPECT_EQ(layout.data_start, 64u);
    EXPECT_EQ(layout.members.front().offset, 64u);
    EXPECT_EQ(layout.members.back().offset, 76u);
}

TEST(PlainIbisLayout, MoreThanSevenMembersPutTheDataAfterTheTable) {
    std::vector<bytes> members;
    for (std::uint8_t i = 0; i < 9; ++i)
        members.push_back(bytes(i + 1u, static_cast<std::uint8_t>(0xA0 + i)));
    const bytes archive = build_archive(ArchiveKind::plain_ibis, members);

    // 8 + 8 x 9 = 80: the table ends where the first member begins, and nothing overlaps.
    const MemberTable table = read_member_table(archive);
    ASSERT_EQ(table.status, TableStatus::ok);
    ASSERT_EQ(table.members.size(), 9u);
    EXPECT_EQ(table.members[0].offset, 80u);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto data = member_bytes(archive, table.members[i]);
        EXPECT_EQ(bytes(data.begin(), data.end()), members[i]) << "member " << i;
    }
    // Member sizes 1 to 9 add up to 45.
    EXPECT_EQ(archive.size(), 80u + 45u);
}

TEST(ArchiveLayout, RefusesWhatThe32BitFieldsCannotHold) {
    // 64 + (0xFFFFFFFF − 65) + 2 = 0x100000000 overflows the 32-bit field by one, while a single
    // member of 0xFFFFFFFF − 64 bytes ends exactly at 0xFFFFFFFF.
    EXPECT_EQ(plan_plain_ibis(std::vector<std::uint64_t>{0x100000000}).status, LayoutStatus::too_large);
    EXPECT_EQ(plan_plain_ibis(std::vector<std::uint64_t>{0xFFFFFFFF - 64 - 1, 2}).status,
              LayoutStatus::too_large);
    EXPECT_EQ(plan_plain_ibis(std::vector<std::uint64_t>{0xFFFFFFFF - 64}).status, LayoutStatus::ok);
    EXPECT_EQ(plan_ibis_afs(std::vector<std::uint64_t>{0xFFFFFFFF}).status, LayoutStatus::too_large);
    // The padded AFS part may end at 0xFFFFF800 at most, so that the file stays below 4 GiB.
    EXPECT_EQ(plan_ibis_afs(std::vector<std::uint64_t>{0xFFFFF800 - 0x80000}).status, LayoutStatus::ok);
    // One byte past 0xFFFFF800 pads up to the next 2048 boundary, 0x100000000.
    EXPECT_EQ(plan_ibis_afs(std::vector<std::uint64_t>{0xFFFFF800 - 0x80000 + 1}).status,
              LayoutStatus::too_large);
}

TEST(ArchiveLayout, AfsTableEndsBeforeTheNameDirectoryWords) {
    // 72 + 8 × 65534 = 0x80038, which is where the two words start; one more entry would overlap
    // them.
    EXPECT_EQ(plan_ibis_afs(std::vector<std::uint64_t>(65534, 0)).status, LayoutStatus::ok);
    EXPECT_EQ(plan_ibis_afs(std::vector<std::uint64_t>(65535, 0)).status, LayoutStatus::too_many_members);
    // The last table entry of a full table ends right where the name-directory words begin.
    const ArchiveLayout full = plan_ibis_afs(std::vector<std::uint64_t>(65534, 0));
    const bytes header = archive_header(full);
    const bytes words(header.begin() + 0x80030, header.end());
    EXPECT_EQ(words, (bytes{0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,     // last entry: 0x80000, 0
                            0x00, 0x00, 0x08, 0x00, 0xE0, 0xA6, 0x00, 0x00}));  // AFS size, 0xA6E0
}

// The magic needs all four bytes and the same letter case; the marker needs three bytes at 64.
TEST(ArchiveKindMarkers, MagicAndAfsMarker) {
    bytes file = afs_test::text_bytes("IBIS");
    EXPECT_TRUE(has_ibis_magic(file));
    EXPECT_FALSE(has_afs_marker(file));
    EXPECT_FALSE(has_ibis_magic(afs_test::text_bytes("IBI")));
    EXPECT_FALSE(has_ibis_magic(afs_test::text_bytes("ibis")));
    put_text(file, 64, "AF");
    EXPECT_FALSE(has_afs_marker(file));  // 66 bytes: the marker is cut off
    put_text(file, 64, "AFS");
    EXPECT_TRUE(has_afs_marker(file));
}

// bad_member is only compared when the status is member_outside.
struct TableCase {
    const char* what;
    bytes data;
    TableStatus status;
    std::size_t bad_member;
};

// The count is set separately from the entries written, so it can disagree with them; put32 grows
// the buffer when entries run past length.
bytes table_of(std::uint32_t count, const std::vector<MemberLocation>& members, std::size_t length) {
    bytes data(length, 0);
    put_text(data, 0, "IBIS");
    put32(data, 4, count);
    for (std::size_t i = 0; i < members.size(); ++i) {
        put32(data, 8 + 8 * i, members[i].offset);
        put32(data, 12 + 8 * i, members[i].size);
    }
    data.resize(std::max(length, data.size()));
    return data;
}

// The table must fit in 8 + 8 × count bytes, and offset + size must fit without 32-bit wraparound
// (0xFFFFFFF0 + 0x20 would wrap to 0x10). Empty members pass anywhere, and overlaps are not
// checked; 60 + 5 = 65 is past 64, at index 1.
TEST(MemberTableReader, ChecksEveryCountOffsetAndSizeAgainstTheBytes) {
    const std::vector<TableCase> cases{
        {"no count", afs_test::text_bytes("IBIS\1\0"), TableStatus::table_truncated, 0},
        {"count 0", table_of(0, {}, 8), TableStatus::ok, 0},
        {"table cut short", table_of(2, {{16, 0}}, 20), TableStatus::table_truncated, 0},
        {"absurd count", table_of(0xFFFFFFFF, {}, 64), TableStatus::table_truncated, 0},
        {"member ends at the end", table_of(1, {{60, 4}}, 64), TableStatus::ok, 0},
        {"member one byte too long", table_of(2, {{60, 4}, {60, 5}}, 64), TableStatus::member_outside, 1},
        {"offset past the end", table_of(1, {{0xFFFFFFFF, 1}}, 64), TableStatus::member_outside, 0},
        {"offset and size wrap in 32 bits", table_of(1, {{0xFFFFFFF0, 0x20}}, 64),
         TableStatus::member_outside, 0},
        {"empty member anywhere", table_of(1, {{0xFFFFFFFF, 0}}, 64), TableStatus::ok, 0},
        {"overlapping members", table_of(2, {{0, 64}, {8, 8}}, 64), TableStatus::ok, 0},
    };
    for (const TableCase& c : cases) {
        const MemberTable table = read_member_table(c.data);
        EXPECT_EQ(table.status, c.status) << c.what;
        if (c.status == TableStatus::member_outside) {
            EXPECT_EQ(table.bad_member, c.bad_member) << c.what;
        }
        if (c.status != TableStatus::ok) {
            EXPECT_TRUE(table.members.empty()) << c.what;
        }
    }
}

TEST(MemberTableReader, EmptyMemberReadsNothing) {
    // An empty member whose offset is far past the 16-byte end still gives an empty span, without
    // reading.
    const bytes data = table_of(1, {{0xFFFFFFFF, 0}}, 16);
    const MemberTable table = read_member_table(data);
    ASSERT_EQ(table.status, TableStatus::ok);
    EXPECT_TRUE(member_bytes(data, table.members[0]).empty());
}

}  // namespace
}  // namespace afs
