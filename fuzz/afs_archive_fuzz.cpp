// Any bytes as a "bin" file: the reader either reports damage or hands out members inside them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "afs_tool/archive_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const afs::ArchiveContents contents = afs::read_archive(std::span(data, size), "FUZZ", "fuzz.bin");
    std::size_t total = 0;  // every member byte is read, so a read outside the file shows
    for (const afs::MemberLocation& member : contents.members) {
        for (std::uint8_t byte : afs::member_bytes(contents.data, member)) total += byte;
    }
    return total == SIZE_MAX ? -1 : 0;
}
