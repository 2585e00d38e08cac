#include "arc_tool/converters/float_text.h"

#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdlib>

#include "arc_tool/text_bytes.h"

namespace {

// The bit layout of an IEEE 754 binary format.
template <typename Value, typename Bits, int kFractionBitCount>
struct BinaryFormat {
    using ValueType = Value;
    using BitsType = Bits;
    static constexpr int kFractionBits = kFractionBitCount;
    static constexpr int kSignificandBits = kFractionBitCount + 1;
    static constexpr Bits kSignBit = Bits{1} << (8 * sizeof(Bits) - 1);
    static constexpr Bits kFractionMask = (Bits{1} << kFractionBitCount) - 1;
    static constexpr Bits kExponentMask = ~kSignBit & ~kFractionMask;
    static constexpr Bits kQuietBit = Bits{1} << (kFractionBitCount - 1);
    static constexpr int kExponentBias = static_cast<int>((kExponentMask >> kFractionBitCount) >> 1);
};
using Float32 = BinaryFormat<float, std::uint32_t, 23>;
using Float64 = BinaryFormat<double, std::uint64_t, 52>;

// Enough for the fixed form of any double with up to ten decimals (309 digits before the point),
// and for every shortest form.
constexpr std::size_t kTextBufferSize = 340;

constexpr std::uint64_t PowerOfTen(int exponent) {
    std::uint64_t power = 1;
    for (int i = 0; i < exponent; ++i) power *= 10;
    return power;
}

// Whether "%.<d>f" reads back to the same bits follows from the value's binade: in [2^e, 2^(e+1))
// the gap between neighbouring values is 2^(e-p+1) for p significand bits.
//   Where the gap is larger than 10^-d, "%.<d>f" is off by at most half of 10^-d, less than half
//   the gap, so it always reads back (and a power of two there, 2^e with e >= -d, is exact).
//   Where the gap is smaller, each value's rounding interval (narrower than 10^-d) holds at most
//   one number of d decimals, and when it holds one, that is the nearest such number to the
//   value, which "%.<d>f" writes. So the fixed form reads back exactly when the shortest decimal
//   that reads back has at most d decimals.
// The first biased exponent of the first kind, by d: 2^(e-p+1) > 10^-d means
// e-p+1 >= -floor(log2 10^d).
template <typename Format>
constexpr std::array<int, kMaxFixedFloatDecimals + 1> FirstExactBiasedExponents() {
    std::array<int, kMaxFixedFloatDecimals + 1> first{};
    for (int d = 0; d <= kMaxFixedFloatDecimals; ++d) {
        const int floor_log2 = static_cast<int>(std::bit_width(PowerOfTen(d))) - 1;
        first[static_cast<std::size_t>(d)] = Format::kSignificandBits - 1 - floor_log2 + Format::kExponentBias;
    }
    return first;
}
static_assert(FirstExactBiasedExponents<Float32>()[10] == 127 - 10, "floats from 2^-10 on: exact in ten decimals");
static_assert(FirstExactBiasedExponents<Float32>()[6] == 127 + 4, "floats from 16 on: exact in six decimals");
static_assert(FirstExactBiasedExponents<Float64>()[10] == 1023 + 19, "doubles from 2^19 on: exact in ten");

// The decimals after the point of a shortest form such as "0.000125", "12.5" or "1.25e-05" (7);
// fewer than none for "1e+20".
int DecimalsOf(std::string_view text) {
    const std::size_t e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    const std::size_t point = mantissa.find('.');
    int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    if (e != std::string_view::npos) {
        int exponent = 0;
        std::string_view digits = text.substr(e + 1);
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        decimals -= exponent;
    }
    return decimals;
}

template <typename Format>
void AppendText(std::string& out, typename Format::BitsType bits, int decimals) {
    using Bits = typename Format::BitsType;
    assert(decimals >= 0 && decimals <= kMaxFixedFloatDecimals);
    const Bits exponent = bits & Format::kExponentMask;
    const Bits fraction = bits & Format::kFractionMask;
    if (exponent == Format::kExponentMask) {
        if ((bits & Format::kSignBit) != 0) out += '-';
        if (fraction == 0) {
            out += "inf";
            return;
        }
        // The quiet NaN with no other fraction bits is what "nan" reads back to: its usual form.
        if (fraction == Format::kQuietBit) {
            out += "nan";
            return;
        }
        char hex[24];
        const std::to_chars_result written = std::to_chars(hex, hex + sizeof hex, fraction, 16);
        out += "nan(0x";
        for (const char* c = hex; c != written.ptr; ++c) out += *c >= 'a' ? static_cast<char>(*c - 'a' + 'A') : *c;
        out += ')';
        return;
    }
    // Not a NaN, so the value may be held as one.
    const auto value = std::bit_cast<typename Format::ValueType>(bits);
    char text[kTextBufferSize];
    const int biased = static_cast<int>(exponent >> Format::kFractionBits);
    static constexpr auto kFirstExact = FirstExactBiasedExponents<Format>();
    if (biased < kFirstExact[static_cast<std::size_t>(decimals)] && (exponent | fraction) != 0) {
        const std::to_chars_result shortest = std::to_chars(text, text + sizeof text, value);
        const std::string_view form(text, static_cast<std::size_t>(shortest.ptr - text));
        if (DecimalsOf(form) > decimals) {
            out += form;
            return;
        }
    }
    const std::to_chars_result fixed =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    out.append(text, fixed.ptr);
}

bool StartsWithNan(std::string_view text) {
    return text.size() >= 3 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'a' && (text[2] | 0x20) == 'n';
}

// What follows "nan": nothing (the quiet NaN) or "(0x<fraction>)".
template <typename Format>
NumberFault ReadNan(std::string_view rest, typename Format::BitsType sign, typename Format::BitsType& bits) {
    using Bits = typename Format::BitsType;
    if (rest.empty()) {
        bits = sign | Format::kExponentMask | Format::kQuietBit;
        return NumberFault::kNone;
    }
    if (rest.size() < 5 || rest.substr(0, 2) != "(0" || (rest[2] | 0x20) != 'x' || rest.back() != ')')
        return NumberFault::kNoNumber;
    const std::string_view digits = rest.substr(3, rest.size() - 4);
    std::uint64_t fraction = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fraction, 16);
    if (digits.empty() || end != digits.data() + digits.size()) return NumberFault::kNoNumber;
    if (error == std::errc::result_out_of_range) return NumberFault::kOutOfRange;
    if (fraction == 0) return NumberFault::kNoNumber;  // an infinity's bits, no NaN
    if (fraction > Format::kFractionMask) return NumberFault::kOutOfRange;
    bits = sign | Format::kExponentMask | static_cast<Bits>(fraction);
    return NumberFault::kNone;
}

// An infinity written as one ("inf", "-Infinity"); no other number holds an "i".
bool WrittenInfinite(std::string_view text) {
    return text.find_first_of("iI") != std::string_view::npos;
}

// Forms that std::from_chars does not read (hexadecimal floats, values beyond the type's range),
// through the C library as they always were read.
template <typename Format>
NumberFault ReadWithC(std::string_view text, typename Format::BitsType& bits) {
    using Bits = typename Format::BitsType;
    const std::string whole(text);
    char* end = nullptr;
    typename Format::ValueType value{};
    if constexpr (sizeof(Bits) == 4) {
        value = std::strtof(whole.c_str(), &end);
    } else {
        value = std::strtod(whole.c_str(), &end);
    }
    if (end != whole.c_str() + whole.size()) return NumberFault::kNoNumber;
    const auto read = std::bit_cast<Bits>(value);
    // A NaN here was written in no form of ours ("\fnan"); an infinity only as one.
    if ((read & Format::kExponentMask) == Format::kExponentMask) {
        if ((read & Format::kFractionMask) != 0) return NumberFault::kNoNumber;
        if (!WrittenInfinite(whole)) return NumberFault::kOutOfRange;
    }
    bits = read;
    return NumberFault::kNone;
}

template <typename Format>
NumberFault ReadBits(std::string_view text, typename Format::BitsType& bits) {
    using Bits = typename Format::BitsType;
    text = WithoutBlanksAround(text);
    std::string_view rest = text;
    Bits sign = 0;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        if (rest.front() == '-') sign = Format::kSignBit;
        rest.remove_prefix(1);
    }
    if (StartsWithNan(rest)) return ReadNan<Format>(rest.substr(3), sign, bits);
    if (rest.empty() || rest.front() == '-' || rest.front() == '+') return NumberFault::kNoNumber;
    // The sign is the sign bit: from_chars reads the rest, which is what the writer makes.
    typename Format::ValueType value{};
    const char* end = rest.data() + rest.size();
    const std::from_chars_result read = std::from_chars(rest.data(), end, value);
    if (read.ec == std::errc() && read.ptr == end) {
        bits = std::bit_cast<Bits>(value) | sign;
        return NumberFault::kNone;
    }
    return ReadWithC<Format>(text, bits);
}

}  // namespace

void AppendFloatText(std::string& out, std::uint32_t bits, int decimals) {
    AppendText<Float32>(out, bits, decimals);
}

void AppendDoubleText(std::string& out, std::uint64_t bits, int decimals) {
    AppendText<Float64>(out, bits, decimals);
}

NumberFault ReadFloatBits(std::string_view text, std::uint32_t& bits) {
    return ReadBits<Float32>(text, bits);
}

NumberFault ReadDoubleBits(std::string_view text, std::uint64_t& bits) {
    return ReadBits<Float64>(text, bits);
}
