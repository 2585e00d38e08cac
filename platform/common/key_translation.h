// Turns the bytes of a terminal or of a script into the key codes of the Windows console
// keyboard. Shared by both implementations for input that is not a Windows console.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace platform::detail {

// Where raw input bytes come from.
class ByteSource {
  public:
    static constexpr int timed_out = -1;
    static constexpr int ended = -2;

    virtual ~ByteSource() = default;
    // The next byte (0..255), waiting up to timeout_ns (negative: without limit);
    // timed_out when none came in time, ended once input has ended.
    virtual int next_byte(std::int64_t timeout_ns) = 0;
};

class KeyReader {
  public:
    // Bytes of one escape sequence arrive within escape_gap_ns of each other; a lone Escape
    // is one that nothing follows within that time.
    KeyReader(ByteSource& source, std::int64_t escape_gap_ns) : source_(source), gap_ns_(escape_gap_ns) {}

    bool key_waiting(std::int64_t timeout_ns);
    int read_key();
    std::optional<std::string> read_line();

  private:
    int next_raw(std::int64_t timeout_ns);
    void decode(int first);
    void decode_sequence(int introducer);

    ByteSource& source_;
    std::int64_t gap_ns_;
    std::deque<int> raw_;   // bytes read ahead but not yet decoded
    std::deque<int> keys_;  // decoded key codes not yet read
    bool ended_ = false;
};

}  // namespace platform::detail
