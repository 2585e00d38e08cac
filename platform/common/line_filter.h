// Shows on standard output only the lines of a child's output that hold a word, as the
// command processor's FIND does.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

class LineFilter {
  public:
    explicit LineFilter(std::string word) : word_(std::move(word)) {}
    // Takes the next bytes; shows every line they complete that holds the word.
    void feed(std::string_view bytes);
    // Shows the unfinished last line, with a line end, when it holds the word.
    void finish();

  private:
    std::string word_;
    std::string pending_;
};

}  // namespace platform::detail
