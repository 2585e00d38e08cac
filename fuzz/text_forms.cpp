/*
 * Reads texts by meaning rather than by bytes, so fuzz targets can compare two texts. A leading
 * mark is dropped, lines are split at any line end, and keys and values are trimmed. Whole numbers
 * and floating-point numbers are reduced to the bits they denote. SameBits, SameFloat and
 * SameDouble read both sides through WholeBits or FloatingBits and compare the bits. Returned
 * views point into the caller's text.
 */
#include "fuzz/text_forms.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace text_forms {

std::string_view WithoutMark(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    // Drops one leading UTF-8 byte-order mark; a text shorter than the mark comes back as it is,
    // since substr clips to the size.
    if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
    return text;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // Only spaces and tabs count as blanks; a text of nothing but blanks gives an empty view, and
    // " a b\t" keeps "a b".
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // Only ASCII letters change; every other byte, UTF-8 included, is copied unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = 0;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        lines.push_back(text.substr(0, end));
        // end++ steps over the CR or LF that ended the line, and a CR directly followed by LF
        // takes the LF too, so "a\r\nb" gives "a","b" while "a\n\nb" gives "a","","b".
        if (end < text.size() && text[end++] == '\r' && end < text.size() && text[end] == '\n') ++end;
        text.remove_prefix(end);
    }
    return lines;
}

KeyValue SplitAtEquals(std::string_view line) {
    // Only the first "=" splits, so "k = a=b" gives key "k" and value "a=b"; a line without one
    // gives its trimmed text as the key.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {Trimmed(line), {}, false};
    return {Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)), true};
}

namespace {

std::optional<std::uint64_t> WholeBits(std::string_view text, bool hex) {
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    unsigned radix = 10;
    // The prefix needs a digit after it; "0x" alone falls through as decimal and fails at the "x".
    if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = 99;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        if (radix == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        if (radix == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        // Any character that is not a digit of the radix, a blank inside the number included,
        // rejects the whole text.
        if (digit >= radix) return std::nullopt;
        value = value * radix + digit;
    }
    // A minus gives the two's complement, so "-1" reads as all ones and matches "65535" when
    // SameBits compares 16 bits.
    return negative ? 0 - value : value;
}

// The bits of a float or double of fraction_bits fraction bits as the text gives them.
template <typename Bits, typename Number>
std::optional<Bits> FloatingBits(std::string_view given, int fraction_bits, Number (*parse)(const char*, char**)) {
    // Copied into a std::string because the parse function needs a NUL-terminated text.
    const std::string text(Trimmed(given));
    std::string_view rest = text;
    const Bits sign_bit = Bits{1} << (8 * sizeof(Bits) - 1);
    Bits sign = 0;
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        sign = rest[0] == '-' ? sign_bit : 0;
        rest.remove_prefix(1);
    }
    const Bits fraction_mask = (Bits{1} << fraction_bits) - 1;
    // Every bit but sign and fraction; for a float that is 0x7F800000.
    const Bits exponent = ~sign_bit & ~fraction_mask;
    if (Lower(rest.substr(0, 3)) == "nan") {
        // Plain "nan" sets the top fraction bit, so "-nan" as a float gives 0xFFC00000.
        if (rest.size() == 3) return sign | exponent | (Bits{1} << (fraction_bits - 1));
        // The characters between "nan(0x" and the closing ")" are read as hex: "nan(0x1)" has
        // length 8 and takes the one character at 6.
        const std::optional<std::uint64_t> fraction =
            rest.size() > 5 && rest.back() == ')' ? WholeBits("0x" + std::string(rest.substr(6, rest.size() - 7)), true)
                                                  : std::nullopt;
        // A zero fraction would give the bits of an infinity, and a larger one would not fit the
        // fraction field, so both are refused.
        if (!fraction || Lower(rest.substr(3, 3)) != "(0x" || *fraction == 0 || *fraction > fraction_mask)
            return std::nullopt;
        return sign | exponent | static_cast<Bits>(*fraction);
    }
    char* end = nullptr;
    const Number value = parse(text.c_str(), &end);
    // The whole trimmed text must be consumed, so "1.5x" fails; the empty check is needed because
    // an empty text leaves end at its start, which is also its end.
    if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
    Bits bits;
    // memcpy copies the object representation, so -0.0 and 0.0 give different bits.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

bool SameBits(std::string_view given, std::string_view written, unsigned bits, bool hex) {
    // Only the given text may use 0x; the written one is read as decimal.
    const std::optional<std::uint64_t> a = WholeBits(given, hex), b = WholeBits(written, false);
    if (!a || !b) return false;
    // 64 or more compares every bit; shifting a 64-bit one by 64 would be undefined.
    const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    return ((*a ^ *b) & mask) == 0;
}

bool SameFloat(std::string_view given, std::string_view written) {
    const auto a = FloatingBits<std::uint32_t>(given, 23, std::strtof);
    const auto b = FloatingBits<std::uint32_t>(written, 23, std::strtof);
    return a && b && *a == *b;
}

bool SameDouble(std::string_view given, std::string_view written) {
    const auto a = FloatingBits<std::uint64_t>(given, 52, std::strtod);
    const auto b = FloatingBits<std::uint64_t>(written, 52, std::strtod);
    return a && b && *a == *b;
}

}  // namespace text_forms
