// Writing a planned IBIS or IBIS+AFS archive to disk from the member files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "afs_tool/messages.h"

namespace afs {

// One member of a new archive, in member order.
struct archive_entry {
    std::string path;          // the source folder as given, a separator and the file's listed name
    std::uint64_t size = 0;    // taken when the list is built; a file that shrinks since is padded with zeros
    std::uint32_t offset = 0;  // set by the writer to the offset stored in the table
};

// How many zero bytes take a file position to the next one whose distance from base is a multiple
// of alignment (0 when it already is one).
std::uint64_t pad_length(std::uint64_t position, std::uint32_t alignment, std::int64_t base);

// Write the whole archive to output or return the failure's lines. The archive is written beside
// output and renamed over it only once complete: after a failure (a full disk, a member that
// cannot be read) a file of that name is as it was, and no part of the new archive is left.
message_list write_plain_ibis(const std::string& output, std::vector<archive_entry>& entries);
message_list write_ibis_afs(const std::string& output, std::vector<archive_entry>& entries);

}  // namespace afs
