// Numbers of the converters' texts and XML read back strictly: a value that is no number, or that
// its field cannot hold, is told apart from one that fits, so that a rebuild refuses it instead of
// cutting or wrapping it into another value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class NumberFault {
    kNone,
    kNoNumber,    // not a number of the kind (empty, a word, trailing characters)
    kOutOfRange,  // a number larger than the field holds
    kBelowRange,  // a number smaller than the field holds
};

// The values a field takes. The texts write 32-bit fields with "%i" and bytes now signed, now
// unsigned, so their ranges take either reading of the field's bits (kBitsOf32: -2147483648 to
// 4294967295); the XML names a signed or an unsigned type and takes only its own range.
struct NumberRange {
    std::int64_t min;
    std::uint64_t max;
};
inline constexpr NumberRange kBitsOf8{-128, 255};
inline constexpr NumberRange kBitsOf16{-32768, 65535};
inline constexpr NumberRange kBitsOf32{-2147483648LL, 4294967295ULL};
inline constexpr NumberRange UnsignedRange(unsigned bytes) {
    return {0, bytes >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * bytes)) - 1};
}
inline constexpr NumberRange SignedRange(unsigned bytes) {
    return bytes >= 8 ? NumberRange{INT64_MIN, INT64_MAX}
                      : NumberRange{-(std::int64_t{1} << (8 * bytes - 1)),
                                    (std::uint64_t{1} << (8 * bytes - 1)) - 1};
}

enum class NumberBase {
    kDecimal,       // an optional sign and decimal digits, as the texts write them
    kDecimalOrHex,  // also "0x" hexadecimal, as the XML is read; a leading "0" is still decimal
};

// Reads the whole text as a whole number in the range; on success bits holds its two's-complement
// bits (a negative number counts down from 2^64). Blanks and tabs around the number are passed
// over.
NumberFault ReadWholeNumber(std::string_view text, NumberBase base, NumberRange range, std::uint64_t& bits);

// What is wrong, for a message: "is no number", "is more than its field holds (-128 to 255)" or
// "is less than its field holds (0 to 255)".
std::string NumberFaultText(NumberFault fault, NumberRange range);
// The same for a floating-point field (float_text.h reads those): "is no number" or "is too large
// for a 32-bit float".
std::string FloatFaultText(NumberFault fault, unsigned bytes);
