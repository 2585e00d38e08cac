/*
 * Writes each line of a child's output that contains the word, with its line end, flushing at
 * once; finish must come after the last feed to show a final line that has no newline.
 */
#include "platform/common/line_filter.h"

#include "platform/platform.h"

namespace platform::detail {
namespace {

void show(std::string_view line) {
    write_text(line);
    flush_output();
}

}  // namespace

void LineFilter::feed(std::string_view bytes) {
    pending_.append(bytes);
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line = std::string_view(pending_).substr(start, end + 1 - start);
        if (line.find(word_) != std::string_view::npos) show(line);
    }
    // Only complete lines are dropped; an unfinished tail stays to be joined with the next bytes.
    pending_.erase(0, start);
}

void LineFilter::finish() {
    if (!pending_.empty() && pending_.find(word_) != std::string::npos) show(pending_ + "\n");
    pending_.clear();
}

}  // namespace platform::detail
