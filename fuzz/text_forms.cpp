#include "fuzz/text_forms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace text_forms {

std::string_view WithoutMark(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
    return text;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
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
        if (end < text.size() && text[end++] == '\r' && end < text.size() && text[end] == '\n') ++end;
        text.remove_prefix(end);
    }
    return lines;
}

KeyValue SplitAtEquals(std::string_view line) {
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
        if (digit >= radix) return std::nullopt;
        value = value * radix + digit;
    }
    return negative ? 0 - value : value;
}

template <typename Number>
std::string FixedText(Number value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.10f", static_cast<double>(value));
    return text;
}

}  // namespace

bool SameBits(std::string_view given, std::string_view written, unsigned bits, bool hex) {
    const std::optional<std::uint64_t> a = WholeBits(given, hex), b = WholeBits(written, false);
    if (!a || !b) return false;
    const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    return ((*a ^ *b) & mask) == 0;
}

bool SameFloat(std::string_view given, std::string_view written) {
    const std::string a(Trimmed(given)), b(Trimmed(written));
    const float x = std::strtof(a.c_str(), nullptr), y = std::strtof(b.c_str(), nullptr);
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return FixedText(x) == b || FixedText(x) == FixedText(y);
}

bool SameDouble(std::string_view given, std::string_view written) {
    const std::string a(Trimmed(given)), b(Trimmed(written));
    const double x = std::strtod(a.c_str(), nullptr), y = std::strtod(b.c_str(), nullptr);
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return FixedText(x) == b || FixedText(x) == FixedText(y);
}

}  // namespace text_forms
