/*
 * Writes a new archive from a list of member files. write_archive plans the layout from the entry
 * sizes and writes the header. It then copies each member in order; for IBIS+AFS it adds zeros
 * after each one, so the next starts on afs_alignment measured from afs_base. All output goes
 * through a FileReplacement that is committed only after the last byte. Each public writer gives
 * its own wording of the three failures through WriterMessages, and pad_length holds the padding
 * arithmetic.
 */
#include "afs_tool/archive_writer.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "afs_tool/ibis_format.h"
#include "platform/platform.h"

namespace afs {
namespace {

// How each writer words its failures.
struct WriterMessages {
    message_list cannot_create;
    // A function rather than fixed lines, because the message names the member that failed.
    message_list (*cannot_read)(const std::string& path);
    message_list cannot_write;
};

// The read buffer is at most 1 << 20 bytes; a smaller member gets a buffer of just its own size.
constexpr std::size_t copy_chunk = 1 << 20;

// Writes count zeros in pieces of at most 4096 bytes from one static buffer. It returns false at
// the first failed write, which may come after some zeros went out.
bool write_zeros(platform::FileReplacement& out, std::uint64_t count) {
    static const char zeros[4096] = {};
    while (count > 0) {
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof zeros));
        if (!out.write(zeros, step)) return false;
        count -= step;
    }
    return true;
}

enum class CopyResult { copied, cannot_read, cannot_write };

// Copies size bytes of the member file; a file that has become shorter leaves zeros at the end.
// The opening never waits: a pipe or a device put at the name is refused as unreadable.
CopyResult copy_member(platform::FileReplacement& out, const archive_entry& entry) {
    platform::FileReader in;
    if (!in.open(platform::to_path(entry.path))) return CopyResult::cannot_read;
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, copy_chunk)));
    // The loop stops at entry.size, so a file that has grown since its size was taken gives only
    // its first entry.size bytes, and the table stays true.
    for (std::uint64_t done = 0; done < entry.size;) {
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(entry.size - done, buffer.size()));
        const std::span<std::uint8_t> piece(buffer.data(), step);
        const std::optional<std::size_t> got = in.read_at(done, piece);
        if (!got) return CopyResult::cannot_read;
        // After a short read, the rest of the piece is zeroed, so the member still takes exactly
        // entry.size bytes and later members stay where the layout put them.
        std::fill(piece.begin() + static_cast<std::ptrdiff_t>(*got), piece.end(), std::uint8_t{0});
        if (!out.write(piece.data(), piece.size())) return CopyResult::cannot_write;
        done += step;
    }
    return CopyResult::copied;
}

// Only called when the status is not ok; any status other than too_many_members is reported as the
// 4 GiB limit.
message_list layout_failure(const ArchiveLayout& layout, std::size_t count) {
    if (layout.status == LayoutStatus::too_many_members) {
        return {"ERROR: Too many files for an AFS archive:" + std::to_string(count) + "!"};
    }
    return {"ERROR: Archive would reach 4 GiB!"};
}

message_list write_archive(const std::string& output, std::vector<archive_entry>& entries, ArchiveKind kind,
                           const WriterMessages& messages) {
    std::vector<std::uint64_t> sizes;
    for (const archive_entry& entry : entries) sizes.push_back(entry.size);
    const ArchiveLayout layout =
        kind == ArchiveKind::ibis_afs ? plan_ibis_afs(sizes) : plan_plain_ibis(sizes);
    if (layout.status != LayoutStatus::ok) return layout_failure(layout, entries.size());

    // The archive is written beside its name and renamed over it once whole, so that a failure
    // (a full disk) or a run stopped part-way leaves the file of that name as it was. A symbolic
    // link at the name stays: the file it points to is replaced.
    platform::FileReplacement out(platform::link_destination(platform::to_path(output)));
    if (!out.open()) return messages.cannot_create;

    const std::vector<std::uint8_t> header = archive_header(layout);
    if (!out.write(header.data(), header.size())) return messages.cannot_write;
    std::uint64_t position = header.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Set from the plan before copying, so the caller's entries hold the same offsets as the
        // header's table.
        entries[i].offset = layout.members[i].offset;
        switch (copy_member(out, entries[i])) {
            case CopyResult::cannot_read:
                return messages.cannot_read(entries[i].path);
            case CopyResult::cannot_write:
                return messages.cannot_write;
            case CopyResult::copied:
                break;
        }
        position += entries[i].size;
        if (kind == ArchiveKind::ibis_afs) {
            const std::uint64_t padding =
                pad_length(position, afs_alignment, static_cast<std::int64_t>(afs_base));
            if (!write_zeros(out, padding)) return messages.cannot_write;
            position += padding;
        }
    }
    if (!out.commit()) return messages.cannot_write;
    return {};
}

}  // namespace

// Example: position 10, alignment 8, base 4 gives past 6 and 2 zeros, reaching 12, which is 8 from
// base.
std::uint64_t pad_length(std::uint64_t position, std::uint32_t alignment, std::int64_t base) {
    if (alignment == 0) return 0;
    std::int64_t past = (static_cast<std::int64_t>(position) - base) % static_cast<std::int64_t>(alignment);
    // In C++ a position before base leaves a negative remainder. Adding alignment brings it into 0
    // to alignment-1: position 1, base 4, alignment 8 gives -3, then 5, so 3 zeros are added.
    if (past < 0) past += alignment;
    return past == 0 ? 0 : static_cast<std::uint64_t>(alignment - past);
}

message_list write_plain_ibis(const std::string& output, std::vector<archive_entry>& entries) {
    // Plain IBIS failures put the path on a line of its own, while write_ibis_afs words each
    // failure as one line.
    const WriterMessages messages{
        {"Error creating Archive file: ", output},
        [](const std::string& path) {
            return message_list{"Error reading file: ", path};
        },
        {"Error writing Archive file: ", output},
    };
    return write_archive(output, entries, ArchiveKind::plain_ibis, messages);
}

message_list write_ibis_afs(const std::string& output, std::vector<archive_entry>& entries) {
    const WriterMessages messages{
        {"Error creating Archive file."},
        [](const std::string& path) { return message_list{"Error reading file: " + path}; },
        {"Error writing Archive file."},
    };
    return write_archive(output, entries, ArchiveKind::ibis_afs, messages);
}

}  // namespace afs
