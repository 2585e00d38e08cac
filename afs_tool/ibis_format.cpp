/*
 * Reads and plans the two archive layouts as pure operations on bytes. Unpacking uses
 * read_member_table and then member_bytes: the table is checked against the data's length first,
 * so member_bytes can slice without checks of its own. Writing goes the other way: a plan_
 * function turns the member sizes into an ArchiveLayout with every offset fixed, archive_header
 * renders the bytes before the first member from that layout, and build_archive joins the header
 * and the member data in memory. A layout whose status is not ok carries no members and must not
 * reach archive_header.
 */
#include "afs_tool/ibis_format.h"

#include <algorithm>
#include <array>

#include "afs_tool/byte_order.h"

namespace afs {
namespace {

constexpr std::array<std::uint8_t, 4> ibis_magic{'I', 'B', 'I', 'S'};
constexpr std::array<std::uint8_t, 4> afs_magic{'A', 'F', 'S', 0};
constexpr std::size_t table_start = 8;  // count at 4, then (offset, size) pairs
constexpr std::size_t table_entry_size = 8;

// The size is checked against at before subtracting, so the unsigned difference cannot wrap when
// at lies past the end; a file shorter than at plus the text's length simply gives false.
bool starts_with(std::span<const std::uint8_t> bytes, std::size_t at, std::span<const std::uint8_t> text) {
    return bytes.size() >= at && bytes.size() - at >= text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Rounds up to the next multiple of alignment, which must not be zero. For example 0x80000 + 3000
// with 2048 gives 528384, that is 0x81000, and a value already on a multiple stays where it is.
std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Writes each member's offset and then its size as little-endian words, 8 bytes per entry. The
// header must already reach past the table's end, which data_start guarantees.
void write_table(std::span<std::uint8_t> header, std::size_t at, const std::vector<MemberLocation>& members) {
    for (const MemberLocation& member : members) {
        write_u32_le(header, at, member.offset);
        write_u32_le(header, at + 4, member.size);
        at += table_entry_size;
    }
}

}  // namespace

bool has_ibis_magic(std::span<const std::uint8_t> file) {
    return starts_with(file, 0, ibis_magic);
}

bool has_afs_marker(std::span<const std::uint8_t> file) {
    // Only the three letters are compared, not the zero byte that follows them.
    return starts_with(file, afs_base, std::span(afs_magic).first(3));
}

MemberTable read_member_table(std::span<const std::uint8_t> data) {
    MemberTable table;
    // Fewer than 8 bytes cannot hold the count at 4, so count stays 0.
    if (data.size() < table_start) {
        table.status = TableStatus::table_truncated;
        return table;
    }
    table.count = read_u32_le(data, 4);
    // Worked out in 64 bits so that a count near 2^32 cannot overflow; a count of 3 needs 8 + 24 =
    // 32 bytes.
    const std::uint64_t table_end = table_start + std::uint64_t{table.count} * table_entry_size;
    if (table_end > data.size()) {
        table.status = TableStatus::table_truncated;
        return table;
    }
    table.members.reserve(table.count);
    for (std::size_t i = 0; i < table.count; ++i) {
        MemberLocation member{read_u32_le(data, table_start + i * table_entry_size),
                              read_u32_le(data, table_start + i * table_entry_size + 4)};
        // Zero-size members are kept with any offset, because member_bytes never slices them. The
        // sum is widened so that offset + size cannot wrap: offset 100 with size 20 in 110 bytes
        // stops here with bad_member set and no members kept.
        if (member.size != 0 && std::uint64_t{member.offset} + member.size > data.size()) {
            table.status = TableStatus::member_outside;
            table.bad_member = i;
            table.members.clear();
            return table;
        }
        table.members.push_back(member);
    }
    return table;
}

std::span<const std::uint8_t> member_bytes(std::span<const std::uint8_t> data, const MemberLocation& member) {
    // Returns before subspan, whose offset might lie past the end for an unchecked zero-size
    // member.
    if (member.size == 0) return {};
    return data.subspan(member.offset, member.size);
}

std::uint64_t ArchiveLayout::file_position(std::size_t i) const {
    // IBIS+AFS offsets count from the AFS part, so a member at 0x80000 starts at file offset
    // 0x80040.
    return (kind == ArchiveKind::ibis_afs ? afs_base : 0) + members[i].offset;
}

ArchiveLayout plan_plain_ibis(std::span<const std::uint64_t> sizes) {
    ArchiveLayout layout;
    layout.kind = ArchiveKind::plain_ibis;
    // The table ends at 8 + 8N. Up to 7 members it ends at 64 at most, so the data starts at 64;
    // with 12 members it ends at 104 and the data starts there.
    layout.data_start =
        std::max<std::uint64_t>(plain_data_start, table_start + sizes.size() * table_entry_size);
    std::uint64_t position = layout.data_start;
    for (std::uint64_t size : sizes) {
        // Testing size on its own first keeps position + size from wrapping for a huge size. An
        // archive that ends exactly at the limit is allowed.
        if (size > archive_size_limit || position + size > archive_size_limit) {
            layout.status = LayoutStatus::too_large;
            layout.members.clear();
            return layout;
        }
        layout.members.push_back({static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(size)});
        position += size;
    }
    layout.file_size = position;
    return layout;
}

ArchiveLayout plan_ibis_afs(std::span<const std::uint64_t> sizes) {
    ArchiveLayout layout;
    layout.kind = ArchiveKind::ibis_afs;
    // 65534 entries end exactly at AFS offset 0x7FFF8, where the name-directory words begin.
    if (sizes.size() > afs_member_limit) {
        layout.status = LayoutStatus::too_many_members;
        return layout;
    }
    layout.data_start = afs_base + afs_data_start;
    std::uint64_t position = afs_data_start;  // AFS offset
    for (std::uint64_t size : sizes) {
        // An oversized member gets an end just past the limit, so the check below rejects it
        // without any alignment arithmetic. Otherwise the next member starts at the padded end:
        // 3000 bytes at 0x80000 put the next one at 0x81000.
        const std::uint64_t end =
            size > archive_size_limit ? archive_size_limit + 1 : align_up(position + size, afs_alignment);
        // afs_base is added because the file is 64 bytes longer than its AFS part.
        if (afs_base + end > archive_size_limit) {
            layout.status = LayoutStatus::too_large;
            layout.members.clear();
            return layout;
        }
        layout.members.push_back({static_cast<std::uint32_t>(position), static_cast<std::uint32_t>(size)});
        position = end;
    }
    // The padding after the last member counts in afs_size and file_size. The cast loses nothing,
    // since afs_base + position passed the limit check.
    layout.afs_size = static_cast<std::uint32_t>(position);
    layout.file_size = afs_base + position;
    return layout;
}

std::vector<std::uint8_t> archive_header(const ArchiveLayout& layout) {
    // The header is data_start zero bytes, so every gap the format leaves stays zero.
    std::vector<std::uint8_t> header(static_cast<std::size_t>(layout.data_start), 0);
    std::copy(ibis_magic.begin(), ibis_magic.end(), header.begin());
    const auto count = static_cast<std::uint32_t>(layout.members.size());
    if (layout.kind == ArchiveKind::plain_ibis) {
        write_u32_le(header, 4, count);
        write_table(header, table_start, layout.members);
        return header;
    }
    // The outer IBIS table holds one entry: the AFS part, at offset 64, with size afs_size.
    write_u32_le(header, 4, 1);
    write_u32_le(header, 8, static_cast<std::uint32_t>(afs_base));
    write_u32_le(header, 12, layout.afs_size);
    std::copy(afs_magic.begin(), afs_magic.end(), header.begin() + afs_base);
    write_u32_le(header, afs_base + 4, count);
    write_table(header, afs_base + table_start, layout.members);
    write_u32_le(header, afs_base + afs_directory_words, layout.afs_size);
    write_u32_le(header, afs_base + afs_directory_words + 4, afs_directory_size);
    return header;
}

std::vector<std::uint8_t> build_archive(ArchiveKind kind,
                                        std::span<const std::vector<std::uint8_t>> members) {
    std::vector<std::uint64_t> sizes;
    for (const auto& member : members) sizes.push_back(member.size());
    const ArchiveLayout layout =
        kind == ArchiveKind::ibis_afs ? plan_ibis_afs(sizes) : plan_plain_ibis(sizes);
    if (layout.status != LayoutStatus::ok) return {};
    std::vector<std::uint8_t> archive = archive_header(layout);
    // Extends the header with zeros to the whole file size, so the padding between members is
    // already zero before each member is copied in.
    archive.resize(static_cast<std::size_t>(layout.file_size), 0);
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::copy(members[i].begin(), members[i].end(),
                  archive.begin() + static_cast<std::ptrdiff_t>(layout.file_position(i)));
    }
    return archive;
}

}  // namespace afs
