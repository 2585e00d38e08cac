// Writing a planned IBIS or IBIS+AFS archive to disk from the member files.
#pragma once

#include <cstdint>
#include <iosfwd>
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

// Writes zero bytes until the stream's position minus base is a multiple of alignment.
void pad_stream(std::ostream& out, std::uint32_t alignment, std::int64_t base);

// Write the whole archive to output (replacing any file of that name) or return the failure's
// lines. A failed write removes the half-written archive, so that no caller mistakes it for a
// finished one.
message_list write_plain_ibis(const std::string& output, std::vector<archive_entry>& entries);
message_list write_ibis_afs(const std::string& output, std::vector<archive_entry>& entries);

}  // namespace afs
