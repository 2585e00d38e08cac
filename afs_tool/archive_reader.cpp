/*
 * Checks an archive held whole in memory and turns it into the member list that extraction writes
 * out. read_archive tests the magic, lets an AFS marker give the archive the default name, drops
 * the first afs_base bytes for that name alone, then reads the member table from what remains. A
 * damaged table, or one of more than extract_member_limit members, is refused with its own lines
 * and no members.
 */
#include "afs_tool/archive_reader.h"

#include "afs_tool/alias_file.h"

namespace afs {

ArchiveContents read_archive(std::span<const std::uint8_t> file, std::string archive_name,
                             std::string_view source) {
    ArchiveContents contents;
    if (!has_ibis_magic(file)) {
        contents.errors = {"This does not appear to be a TAVROC IBIS/AFS file!"};
        return contents;
    }
    if (has_afs_marker(file)) archive_name = default_archive_name;
    // A file whose name has no "." also takes the default name, so it too is read from afs_base
    // on.
    const std::size_t base = archive_name == default_archive_name ? afs_base : 0;
    contents.archive_name = std::move(archive_name);
    // A file no longer than the base leaves an empty span, so the table reader never looks outside
    // the bytes.
    contents.data = file.size() > base ? file.subspan(base) : std::span<const std::uint8_t>{};

    MemberTable table = read_member_table(contents.data);
    switch (table.status) {
        case TableStatus::ok:
            break;
        case TableStatus::table_truncated:
            contents.errors = {"ERROR: DAMAGED ARCHIVE", std::string(source),
                               "The file table runs past the end of the file."};
            return contents;
        case TableStatus::member_outside:
            contents.errors = {
                "ERROR: DAMAGED ARCHIVE", std::string(source),
                "File " + member_number_text(table.bad_member) + " runs past the end of the file."};
            return contents;
    }
    if (table.members.size() > extract_member_limit) {
        contents.errors = {"ERROR: TOO MANY FILES IN ARCHIVE", std::string(source),
                           std::to_string(table.members.size()) + " files; only 000 to 999 can be named."};
        return contents;
    }
    contents.members = std::move(table.members);
    return contents;
}

}  // namespace afs
