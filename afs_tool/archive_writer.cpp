#include "afs_tool/archive_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "afs_tool/ibis_format.h"
#include "platform/platform.h"

namespace afs {
namespace {

// How each writer words its failures.
struct WriterMessages {
    message_list cannot_create;
    message_list (*cannot_read)(const std::string& path);
    message_list cannot_write;
};

constexpr std::size_t copy_chunk = 1 << 20;

void write_zeros(std::ostream& out, std::uint64_t count) {
    static const char zeros[4096] = {};
    while (count > 0 && out) {
        const auto step = static_cast<std::streamsize>(std::min<std::uint64_t>(count, sizeof zeros));
        out.write(zeros, step);
        count -= static_cast<std::uint64_t>(step);
    }
}

// Copies size bytes of the member file; a file that has become shorter leaves zeros at the end.
bool copy_member(std::ostream& out, const archive_entry& entry) {
    std::ifstream in(platform::to_path(entry.path), std::ios::binary);
    if (!in) return false;
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, copy_chunk)));
    std::uint64_t left = entry.size;
    while (left > 0) {
        const auto step = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
        in.read(buffer.data(), step);
        if (in.bad()) return false;
        const std::streamsize got = in ? step : in.gcount();
        std::fill(buffer.begin() + got, buffer.begin() + step, '\0');
        out.write(buffer.data(), step);
        left -= static_cast<std::uint64_t>(step);
        if (!in) in.clear(std::ios::eofbit);  // keep padding with zeros after the file's end
    }
    return true;
}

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

    const std::filesystem::path output_path = platform::to_path(output);
    std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
    if (!out) return messages.cannot_create;
    auto fail = [&](message_list lines) {
        out.close();
        std::error_code ignored;
        std::filesystem::remove(output_path, ignored);
        return lines;
    };

    const std::vector<std::uint8_t> header = archive_header(layout);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].offset = layout.members[i].offset;
        if (!copy_member(out, entries[i])) return fail(messages.cannot_read(entries[i].path));
        if (kind == ArchiveKind::ibis_afs)
            pad_stream(out, afs_alignment, static_cast<std::int64_t>(afs_base));
        if (!out) return fail(messages.cannot_write);
    }
    out.close();
    if (out.fail()) return fail(messages.cannot_write);
    return {};
}

}  // namespace

void pad_stream(std::ostream& out, std::uint32_t alignment, std::int64_t base) {
    const std::streamoff at = out.tellp();
    if (at < 0 || alignment == 0) return;
    const std::int64_t position = static_cast<std::int64_t>(at) - base;
    std::int64_t past = position % static_cast<std::int64_t>(alignment);
    if (past < 0) past += alignment;
    if (past != 0) write_zeros(out, static_cast<std::uint64_t>(alignment - past));
}

message_list write_plain_ibis(const std::string& output, std::vector<archive_entry>& entries) {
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
