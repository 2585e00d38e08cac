// The two "bin" archive layouts: plain IBIS and IBIS+AFS (an IBIS archive whose one member is
// an AFS archive). Pure functions over bytes; opening, reading and writing files is done by
// extract_archive and archive_writer.
//
// Plain IBIS                               IBIS+AFS (AFS offsets count from file offset 64)
//   0   "IBIS"                               0   "IBIS", 1, 64, AFS size, zeros to 64
//   4   member count N                       64  "AFS\0", member count N
//   8   N x (offset, size), from file start  72  N x (offset, size), from the AFS start
//   ..  zeros up to the data                 ..  zeros up to AFS offset 0x7FFF8
//   64  member data, back to back            0x80038  AFS size, 0xA6E0 (name directory words)
//                                            0x80040  member data, each padded to 2048
//
// Not supported: AFS name directories (none is written; one that is present is ignored), and
// archives of 4 GiB or more (every field is 32-bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace afs {

inline constexpr std::size_t afs_base = 64;                    // file offset of the AFS part
inline constexpr std::size_t plain_data_start = 64;            // first member of a plain IBIS archive
inline constexpr std::uint32_t afs_data_start = 0x80000;       // AFS offset of the first member
inline constexpr std::uint32_t afs_directory_words = 0x7FFF8;  // AFS offset of the name-directory words
inline constexpr std::uint32_t afs_directory_size = 0xA6E0;
inline constexpr std::uint32_t afs_alignment = 2048;
inline constexpr std::size_t afs_member_limit = (afs_directory_words - 8) / 8;  // 65534
inline constexpr std::uint64_t archive_size_limit = 0xFFFFFFFFu;                // 32-bit offsets

// Bytes 0 to 3 are "IBIS".
bool has_ibis_magic(std::span<const std::uint8_t> file);
// Bytes 64 to 66 are "AFS" (a shorter file has no marker).
bool has_afs_marker(std::span<const std::uint8_t> file);

struct MemberLocation {
    std::uint32_t offset = 0;  // from the start of the table's archive (the base)
    std::uint32_t size = 0;
    friend bool operator==(const MemberLocation&, const MemberLocation&) = default;
};

enum class TableStatus {
    ok,
    table_truncated,  // the count or the table runs past the end of the bytes
    member_outside,   // a member's bytes run past the end
};

struct MemberTable {
    TableStatus status = TableStatus::ok;
    std::uint32_t count = 0;     // the stored count (0 when not even that could be read)
    std::size_t bad_member = 0;  // member_outside: the first such member
    std::vector<MemberLocation> members;
};

// Reads the count at 4 and the table at 8 of data, which starts at the base (file offset 64
// for IBIS+AFS, 0 for plain IBIS), and checks every member against data.size(). A member of
// size 0 reads nothing, so its offset is not checked.
MemberTable read_member_table(std::span<const std::uint8_t> data);

// The bytes of one member; the table has been checked by read_member_table.
std::span<const std::uint8_t> member_bytes(std::span<const std::uint8_t> data, const MemberLocation& member);

enum class ArchiveKind { plain_ibis, ibis_afs };

enum class LayoutStatus {
    ok,
    too_many_members,  // IBIS+AFS: more than afs_member_limit
    too_large,         // the archive would reach 4 GiB
};

// Where a writer puts everything, worked out from the member sizes before anything is written.
struct ArchiveLayout {
    LayoutStatus status = LayoutStatus::ok;
    ArchiveKind kind = ArchiveKind::plain_ibis;
    std::vector<MemberLocation> members;  // the table as stored
    std::uint64_t data_start = 0;         // file offset of the first member: the header's length
    std::uint64_t file_size = 0;
    std::uint32_t afs_size = 0;  // IBIS+AFS: file_size - 64

    // File offset of member i's first byte.
    std::uint64_t file_position(std::size_t i) const;
};

// Plain IBIS: the data begins at 64, or right after the table when more than 7 members leave
// it no room there, and runs back to back.
ArchiveLayout plan_plain_ibis(std::span<const std::uint64_t> sizes);
// IBIS+AFS: member 0 at AFS offset 0x80000, every member padded with zeros to a multiple of
// 2048 from the AFS start.
ArchiveLayout plan_ibis_afs(std::span<const std::uint64_t> sizes);

// The file's bytes before the first member: magic, counts, table, zero runs and, for IBIS+AFS,
// the header words at 4, 8 and 12 and the two name-directory words. Needs status ok.
std::vector<std::uint8_t> archive_header(const ArchiveLayout& layout);

// The whole archive in memory (used for small archives and by the tests); empty when the
// layout's status is not ok.
std::vector<std::uint8_t> build_archive(ArchiveKind kind, std::span<const std::vector<std::uint8_t>> members);

}  // namespace afs
