/*
 * Small helpers for text and bytes: splitting and trimming lines, reading hex bytes and numbers as
 * the codec texts write them, reading u32 values in either byte order, reordering bytes in place
 * and creating the folders of an output path. No function keeps state. The hex readers and
 * ParseNumber share HexDigitValue, and ParseNumberList cuts a text into tokens for ParseNumber.
 */
#include "arc_tool/text_bytes.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "arc_tool/file_paths.h"

void SplitKeyValue(std::string& line, std::string& value) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        value.clear();
        return;
    }
    // The value is copied before the resize, because the resize drops the tail it comes from.
    value = line.substr(equals + 1);
    line.resize(equals);
}

void TrimLeadingBlanks(std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // In an all-blank text first is npos, so the whole text is erased.
    text.erase(0, first == std::string::npos ? text.size() : first);
}

std::string_view WithoutBlanksAround(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // find_last_not_of cannot fail here, because a non-blank was found. For "  ab " first is 2 and
    // last is 3, which gives "ab".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void CreateFoldersOfPath(std::string_view path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '\\' && path[i] != '/') continue;
        // A separator at index 0 (a root "/") would name an empty folder, so it is skipped.
        // "a/b/c.txt" creates "a", then "a/b".
        if (i == 0) continue;
        // Errors such as an existing folder are dropped, so the loop goes on to the deeper
        // folders.
        std::error_code ignored;
        std::filesystem::create_directory(FsPath(path.substr(0, i)), ignored);
    }
}

void ReverseByteOrder(int group_length, std::uint8_t* bytes) {
    if (group_length <= 0) return;
    // Group 2 reverses bytes 0-1 and 2-3. Group 3 reverses only bytes 0-2, because a second group
    // would pass byte 4. Groups above 4 do nothing.
    for (int start = 0; start + group_length <= 4; start += group_length) {
        std::reverse(bytes + start, bytes + start + group_length);
    }
}

void ReverseBytes(int length, std::uint8_t* bytes) {
    if (length < 1 || length > 8) return;
    std::reverse(bytes, bytes + length);
}

std::uint32_t ReadU32(std::span<const std::uint8_t> buffer, std::size_t& cursor, bool little_endian) {
    const std::size_t at = cursor;
    // The cursor advances even when the read fails, so every later read in the same buffer also
    // gives 0.
    cursor += 4;
    // The size check comes first, so the subtraction cannot wrap.
    if (at > buffer.size() || buffer.size() - at < 4) return 0;
    const std::uint8_t* p = buffer.data() + at;
    if (little_endian) {
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
               (std::uint32_t{p[3]} << 24);
    }
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::string U32ToHexText(bool reverse, const std::uint8_t* bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(8, '0');
    for (int i = 0; i < 4; ++i) {
        // With bytes 12 34 56 78, reverse false gives "12345678" and reverse true gives
        // "78563412".
        const std::uint8_t byte = bytes[reverse ? 3 - i : i];
        text[static_cast<std::size_t>(2 * i)] = kDigits[byte >> 4];
        text[static_cast<std::size_t>(2 * i + 1)] = kDigits[byte & 0x0F];
    }
    return text;
}

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::uint8_t ParseHexByte(std::size_t position, std::string_view text) {
    auto digit = [&](std::size_t at) {
        // Past the end, or on a non-hex character, a digit counts 0. "A" alone gives 16 x 10 + 0 =
        // 160.
        const int value = at < text.size() ? HexDigitValue(text[at]) : -1;
        return value < 0 ? 0 : value;
    };
    return static_cast<std::uint8_t>(16 * digit(position) + digit(position + 1));
}

bool IsHashText(std::string_view text) {
    return text.size() == 8 &&
           std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; });
}

std::string GetExtensionAfterLastDot(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::int32_t ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 1 &&
           static_cast<unsigned char>(text[i]) <= 32) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::uint32_t base = 10;
    std::uint32_t value = 0;
    for (std::size_t first = i; i < text.size(); ++i) {
        const char c = text[i];
        // An x, X or h after the first character switches to base 16 for the digits that follow.
        // At the start it ends the number, so "x10" gives 0.
        if (c == 'x' || c == 'X' || c == 'h') {
            if (i == first) break;
            base = 16;
            continue;
        }
        // For "$10" the $ sets base 16, then 1 and 0 give 16.
        if (c == '$') {
            base = 16;
            continue;
        }
        const int digit = HexDigitValue(c);
        // A digit too large for the current base ends the number, so a decimal "1A" gives 1.
        if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) break;
        value = value * base + static_cast<std::uint32_t>(digit);
    }
    const auto result = static_cast<std::int32_t>(value);
    // The unsigned value wraps modulo 2^32. Negation is done unsigned, so "-5" gives 0 - 5, which
    // reads back as -5.
    return negative ? static_cast<std::int32_t>(0u - value) : result;
}

void ParseNumberList(std::string_view text, std::initializer_list<std::int32_t*> targets) {
    auto is_number_char = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    };
    std::size_t i = 0;
    for (std::int32_t* target : targets) {
        if (target == nullptr) return;
        while (i < text.size() && !is_number_char(text[i])) ++i;
        if (i >= text.size()) return;
        *target = ParseNumber(text.substr(i));
        while (i < text.size() && is_number_char(text[i])) ++i;
    }
}

std::int32_t ParseDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamps to 2147483647, or to 2147483648 when negative, so that the negation gives the
        // smallest int32.
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF + std::int64_t{negative};
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}
