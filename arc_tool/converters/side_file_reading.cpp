#include "arc_tool/converters/side_file_reading.h"

#include <cstdint>
#include <limits>

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/file_paths.h"
#include "platform/platform.h"

std::string SideFileReadFailure(const std::string& path) {
    const std::int64_t size = RegularFileSize(path);
    // Not there, or no regular file (which the reading itself reports).
    if (size < 0) return {};
    // The read failed after the file was found: the memory for its bytes is tried once more, so
    // that a file too large to hold is told from one that the system cannot read.
    const auto bytes = static_cast<std::uint64_t>(size);
    bool fits = bytes <= std::numeric_limits<std::size_t>::max() / 2;
    if (fits) {
        const std::size_t room = static_cast<std::size_t>(bytes) + 1;
        void* memory = platform::allocate_large(room);
        fits = memory != nullptr;
        if (fits) platform::free_large(memory, room);
    }
    return fits ? FormattedText("Error: Couldn't read %s.\n", path.c_str())
                : FormattedText("Error: Not enough memory to read %s.\n", path.c_str());
}
