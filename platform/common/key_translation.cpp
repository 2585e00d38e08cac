#include "platform/common/key_translation.h"

#include <string_view>

#include "platform/platform.h"

namespace platform::detail {
namespace {

constexpr int key_unknown = 0x00;

// Final bytes of "ESC [ x" and "ESC O x" sequences and the codes they stand for.
int code_for_final(int final_byte) {
    switch (final_byte) {
        case 'A':
            return 0x48;  // up
        case 'B':
            return 0x50;  // down
        case 'C':
            return 0x4D;  // right
        case 'D':
            return 0x4B;  // left
        case 'H':
            return 0x47;  // Home
        case 'F':
            return 0x4F;  // End
        default:
            return -1;
    }
}

// "ESC [ n ~" sequences.
int code_for_tilde(std::string_view number) {
    if (number == "1" || number == "7") return 0x47;  // Home
    if (number == "4" || number == "8") return 0x4F;  // End
    if (number == "5") return 0x49;                   // Page Up
    if (number == "6") return 0x51;                   // Page Down
    if (number == "2") return 0x52;                   // Insert
    if (number == "3") return 0x53;                   // Delete
    return -1;
}

}  // namespace

int KeyReader::next_raw(std::int64_t timeout_ns) {
    if (!raw_.empty()) {
        int byte = raw_.front();
        raw_.pop_front();
        return byte;
    }
    if (ended_) return ByteSource::ended;
    int byte = source_.next_byte(timeout_ns);
    if (byte == ByteSource::ended) ended_ = true;
    return byte;
}

bool KeyReader::key_waiting(std::int64_t timeout_ns) {
    if (!keys_.empty()) return true;
    int byte = next_raw(timeout_ns);
    if (byte == ByteSource::timed_out) return false;
    if (byte == ByteSource::ended) return true;  // reads as Escape
    decode(byte);
    return true;
}

int KeyReader::read_key() {
    if (keys_.empty()) {
        int byte = next_raw(-1);
        if (byte == ByteSource::ended || byte == ByteSource::timed_out) return key_escape;
        decode(byte);
    }
    int key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyReader::decode(int first) {
    if (first == '\n' || first == '\r') {
        keys_.push_back(key_enter);
        return;
    }
    if (first != key_escape) {
        keys_.push_back(first);
        return;
    }
    int next = next_raw(gap_ns_);
    if (next == '[' || next == 'O') {
        decode_sequence(next);
        return;
    }
    keys_.push_back(key_escape);
    if (next >= 0) raw_.push_front(next);  // a lone Escape; the byte after it is a key of its own
}

void KeyReader::decode_sequence(int introducer) {
    // Parameter bytes (digits and ';') up to a final byte in 0x40..0x7E.
    std::string parameters;
    for (;;) {
        int byte = next_raw(gap_ns_);
        if (byte < 0) {
            keys_.push_back(key_unknown);  // cut-off sequence
            return;
        }
        if (byte >= 0x40 && byte <= 0x7E) {
            int code = -1;
            if (byte == '~' && introducer == '[') {
                code = code_for_tilde(parameters);
            } else if (parameters.empty() || parameters == "1") {
                code = code_for_final(byte);
            }
            if (code < 0) {
                keys_.push_back(key_unknown);
            } else {
                keys_.push_back(key_extended);
                keys_.push_back(code);
            }
            return;
        }
        if (parameters.size() > 16) {  // not a key sequence: do not swallow the input
            keys_.push_back(key_unknown);
            return;
        }
        parameters += static_cast<char>(byte);
    }
}

std::optional<std::string> KeyReader::read_line() {
    keys_.clear();
    std::string line;
    for (;;) {
        int byte = next_raw(-1);
        if (byte < 0) {
            if (line.empty()) return std::nullopt;
            return line;
        }
        if (byte == '\n') break;
        line += static_cast<char>(byte);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace platform::detail
