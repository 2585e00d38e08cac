// The number forms written without a format string give printf's text byte for byte.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arc_tool/converters/formatted_text.h"

namespace {

// The format's '*' takes an int before the double, so precision is passed first. 512 bytes hold
// the longest text tested: -DBL_MAX at 25 decimals is a sign, 309 integer digits, a point and 25
// decimals, 336 characters.
std::string Printf(const char* format, double value, int precision) {
    char text[512];
    std::snprintf(text, sizeof text, format, precision, value);
    return text;
}

// Copying the bytes turns a bit pattern into a double without breaking aliasing rules;
// FromBits(0x000FFFFFFFFFFFFF) below has a zero exponent and every mantissa bit set, the largest
// subnormal.
double FromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The 32 bits are read as a float and then widened, which is exact for finite values, so float
// exponents and float-sized mantissas reach AppendFixed as doubles.
double FloatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return static_cast<double>(value);
}

// Values where printf's fixed form is easy to get wrong: signed zeros, the ends of the subnormal
// and normal ranges, exact ties at the precisions below (2^-11 = 0.00048828125 ties at 10
// decimals, 0.125 at 2, 2.5 at 0), values just beside ties, large integers and non-finite values.
std::vector<double> EdgeValues() {
    constexpr double kMax = std::numeric_limits<double>::max();
    return {0.0,
            -0.0,
            std::numeric_limits<double>::denorm_min(),
            -std::numeric_limits<double>::denorm_min(),
            std::numeric_limits<double>::min(),
            FromBits(0x000FFFFFFFFFFFFFull),
            static_cast<double>(std::numeric_limits<float>::denorm_min()),
            static_cast<double>(std::numeric_limits<float>::min()),
            static_cast<double>(std::numeric_limits<float>::max()),
            -static_cast<double>(std::numeric_limits<float>::max()),
            kMax,
            -kMax,
            0.5,
            1.5,
            2.5,
            -2.5,
            0.125,
            0.375,
            -0.375,
            std::ldexp(1.0, -11),
            3 * std::ldexp(1.0, -11),
            -5 * std::ldexp(1.0, -11),
            std::nextafter(0.5, 0.0),
            std::nextafter(0.5, 1.0),
            0.1,
            0.7,
            1e-10,
            5e-11,
            -4.9999999999e-11,
            0.99999999995,
            9.99999999995,
            1e15,
            1e22,
            1e23,
            123456789012345678.0,
            std::ldexp(1.0, 63),
            std::ldexp(1.0, 64) - 1024,
            std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::quiet_NaN(),
            -std::numeric_limits<double>::quiet_NaN()};
}

TEST(FormattedNumbers, FixedFormMatchesPrintf) {
    std::vector<double> values = EdgeValues();
    // A fixed seed makes every run test the same values, so a failure can be reproduced.
    std::mt19937_64 random(24);
    // Random bit patterns cover every exponent of both widths; values near 1 the usual data.
    for (int i = 0; i < 20000; ++i) {
        values.push_back(FromBits(random()));
        values.push_back(FloatFromBits(static_cast<std::uint32_t>(random())));
        // The arithmetic shift leaves a signed 53-bit integer, which a double holds exactly;
        // scaling by 2^-40 gives values in [-4096, 4096) with up to 40 binary fraction digits.
        values.push_back(std::ldexp(static_cast<double>(static_cast<std::int64_t>(random()) >> 11), -40));
    }
    // Precision 0 prints no point; 17 and 25 go past the digits needed to tell doubles apart, so
    // the trailing digits must still match printf's.
    for (const int precision : {0, 1, 2, 6, 10, 17, 25}) {
        for (const double value : values) {
            std::string ours;
            AppendFixed(ours, value, precision);
            // ASSERT stops at the first mismatch among the 41 edge and 60000 random values at each
            // of 7 precisions, 420287 comparisons, and the message names the precision.
            ASSERT_EQ(ours, Printf("%.*f", value, precision)) << "precision " << precision;
        }
    }
}

TEST(FormattedNumbers, DecimalsMatchPrintf) {
    // The ends of the 32- and 64-bit signed and unsigned ranges; 0x100000005 has the low half 5,
    // so the 32-bit casts below must drop the high half.
    std::vector<std::uint64_t> values = {0,
                                         1,
                                         9,
                                         10,
                                         0x7FFFFFFF,
                                         0x80000000,
                                         0xFFFFFFFF,
                                         0x100000005,
                                         0x7FFFFFFFFFFFFFFF,
                                         0x8000000000000000,
                                         0xFFFFFFFFFFFFFFFF};
    std::mt19937_64 random(7);
    // Shifting by 0 to 63 bits spreads the values over every length from 1 to 20 digits instead of
    // mostly 19- and 20-digit ones.
    for (int i = 0; i < 20000; ++i) values.push_back(random() >> (random() % 64));
    for (const std::uint64_t value : values) {
        char expected[32];
        std::string ours;
        AppendUnsignedDecimal(ours, value);
        std::snprintf(expected, sizeof expected, "%" PRIu64, value);
        ASSERT_EQ(ours, expected);

        // The conversion wraps modulo 2^64, so 0x8000000000000000 becomes INT64_MIN, whose
        // magnitude has no positive int64.
        const auto as_signed = static_cast<std::int64_t>(value);
        ours.clear();
        AppendSignedDecimal(ours, as_signed);
        std::snprintf(expected, sizeof expected, "%" PRId64, as_signed);
        ASSERT_EQ(ours, expected);

        // The 32-bit forms the texts use ("%u", "%i") of the low half.
        ours.clear();
        AppendUnsignedDecimal(ours, static_cast<std::uint32_t>(value));
        std::snprintf(expected, sizeof expected, "%u", static_cast<unsigned>(value));
        ASSERT_EQ(ours, expected);
        ours.clear();
        AppendSignedDecimal(ours, static_cast<std::int32_t>(value));
        std::snprintf(expected, sizeof expected, "%i", static_cast<int>(static_cast<std::int32_t>(value)));
        ASSERT_EQ(ours, expected);
    }
}

// The appends must add after the text already in the string; -0.0 keeps its minus sign at 10
// decimals.
TEST(FormattedNumbers, AppendKeepsWhatIsThere) {
    std::string text = "x=\"";
    AppendFixed(text, -0.0, 10);
    text += "\" y=\"";
    AppendSignedDecimal(text, -7);
    EXPECT_EQ(text, "x=\"-0.0000000000\" y=\"-7");
}

}  // namespace
