/*
 * Reads a whole number strictly into its 64-bit two's-complement bits, telling a malformed text
 * apart from a number its field's range cannot hold, and words each fault for a message.
 */
#include "arc_tool/converters/text_numbers.h"

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/text_bytes.h"

namespace {

// 99 exceeds any radix, so every other character is refused; hex letters are also refused in radix
// 10 because 10 to 15 are not below 10.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

}  // namespace

NumberFault ReadWholeNumber(std::string_view text, NumberBase base, NumberRange range, std::uint64_t& bits) {
    text = WithoutBlanksAround(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int radix = 10;
    if (base == NumberBase::kDecimalOrHex && text.size() > 1 && text[0] == '0' &&
        (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return NumberFault::kNoNumber;
    std::uint64_t magnitude = 0;
    bool too_large = false;
    for (const char c : text) {
        const int digit = DigitValue(c);
        // This is checked before overflow matters, so a bad character after too many digits still
        // gives kNoNumber.
        if (digit >= radix) return NumberFault::kNoNumber;
        // magnitude × radix + digit exceeds 2^64 − 1 exactly when magnitude > (2^64 − 1 − digit) /
        // radix. The flag is kept while the loop reads on, even though magnitude has wrapped.
        if (magnitude >
            (~std::uint64_t{0} - static_cast<std::uint64_t>(digit)) / static_cast<unsigned>(radix))
            too_large = true;
        magnitude = magnitude * static_cast<unsigned>(radix) + static_cast<std::uint64_t>(digit);
    }
    if (too_large) return negative ? NumberFault::kBelowRange : NumberFault::kOutOfRange;
    // "-0" takes the positive branch and gives 0.
    if (negative && magnitude != 0) {
        // This is the magnitude of min: 128 for kBitsOf8, so "-128" passes and "-129" is below the
        // range. When min is 0 or more, any nonzero negative number is below the range.
        const std::uint64_t lowest = range.min >= 0 ? 0 : 0 - static_cast<std::uint64_t>(range.min);
        if (magnitude > lowest) return NumberFault::kBelowRange;
        // Two's complement: "-1" gives all 64 bits set.
        bits = 0 - magnitude;
    } else {
        if (magnitude > range.max) return NumberFault::kOutOfRange;
        bits = magnitude;
    }
    return NumberFault::kNone;
}

std::string NumberFaultText(NumberFault fault, NumberRange range) {
    if (fault == NumberFault::kNoNumber) return "is no number";
    // For example, kBitsOf8 gives "(-128 to 255)".
    return FormattedText("is %s than its field holds (%lld to %llu)",
                         fault == NumberFault::kBelowRange ? "less" : "more",
                         static_cast<long long>(range.min), static_cast<unsigned long long>(range.max));
}

std::string FloatFaultText(NumberFault fault, unsigned bytes) {
    if (fault == NumberFault::kNoNumber) return "is no number";
    return FormattedText("is too large for a %u-bit float", bytes * 8);
}
