// Floats and doubles of the side texts: the texts written for their bits, the texts read back to
// bits, and every written text read back to the bits it was written for.
#include "arc_tool/converters/float_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string FloatText(std::uint32_t bits, int decimals) {
    std::string text = "x=";  // what is there stays
    AppendFloatText(text, bits, decimals);
    EXPECT_EQ(text.substr(0, 2), "x=");
    return text.substr(2);
}

std::string DoubleText(std::uint64_t bits, int decimals) {
    std::string text;
    AppendDoubleText(text, bits, decimals);
    return text;
}

std::uint32_t BitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::uint64_t BitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(FloatText, FloatsAreWrittenInTheFixedFormWhereItIsExactElseShortest) {
    const struct {
        std::uint32_t bits;
        int decimals;
        const char* text;
    } cases[] = {
        // The fixed form where it reads back to the same bits, as the texts always wrote them.
        {BitsOf(1.5f), 10, "1.5000000000"},
        {BitsOf(-2.0f), 10, "-2.0000000000"},
        {BitsOf(300.25f), 10, "300.2500000000"},
        {BitsOf(0.1f), 10, "0.1000000015"},
        {BitsOf(1.0f / 3), 10, "0.3333333433"},
        {BitsOf(0.0009765625f), 10, "0.0009765625"},  // 2^-10, exact in ten decimals
        {BitsOf(0.0001f), 10, "0.0001000000"},
        {BitsOf(0.1f), 6, "0.100000"},
        {BitsOf(1.5f), 6, "1.500000"},
        {0x00000000, 10, "0.0000000000"},
        {0x80000000, 10, "-0.0000000000"},
        {0x7F7FFFFF, 10, "340282346638528859811704183484516925440.0000000000"},  // FLT_MAX
        {0x7F7FFFFF, 6, "340282346638528859811704183484516925440.000000"},
        // Else the shortest decimal that reads back to them.
        {BitsOf(1e-12f), 10, "1e-12"},
        {BitsOf(0.000123456789f), 10, "0.00012345679"},
        {BitsOf(0.00048828125f), 10, "0.00048828125"},  // 2^-11: ten decimals tie and lose it
        {BitsOf(-0.00001f), 10, "-0.0000100000"},
        {BitsOf(-0.00000123456f), 10, "-1.23456e-06"},
        {BitsOf(1.0f / 3), 6, "0.33333334"},
        {BitsOf(1e-7f), 6, "1e-07"},
        {0x3F800001, 6, "1.0000001"},
        {0x00000001, 10, "1e-45"},            // the least denormal
        {0x807FFFFF, 10, "-1.1754942e-38"},  // the largest negative denormal
        {0x00800000, 10, "1.1754944e-38"},   // FLT_MIN
        // Infinities; the quiet NaN of each sign in its usual form, as "%f" writes it; every
        // other NaN with its sign and fraction bits.
        {0x7F800000, 10, "inf"},
        {0xFF800000, 6, "-inf"},
        {0x7FC00000, 10, "nan"},
        {0xFFC00000, 6, "-nan"},
        {0x7FC00001, 10, "nan(0x400001)"},
        {0x7F800001, 10, "nan(0x1)"},  // signalling
        {0xFFBFFFFF, 6, "-nan(0x3FFFFF)"},
        {0xFFFFFFFF, 10, "-nan(0x7FFFFF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatText(c.bits, c.decimals), c.text);
        std::uint32_t back = 0;
        ASSERT_EQ(ReadFloatBits(c.text, back), NumberFault::kNone);
        EXPECT_EQ(back, c.bits);
    }
}

TEST(FloatText, DoublesAreWrittenInTheFixedFormWhereItIsExactElseShortest) {
    const struct {
        std::uint64_t bits;
        const char* text;
    } cases[] = {
        {BitsOf(1.5), "1.5000000000"},
        {BitsOf(0.25), "0.2500000000"},
        {BitsOf(0.3), "0.3000000000"},
        {BitsOf(1048576.1), "1048576.1000000001"},  // 2^20 on: exact in ten decimals
        {BitsOf(0.30000000000000004), "0.30000000000000004"},
        {BitsOf(1.0 / 3), "0.3333333333333333"},
        {BitsOf(1e-12), "1e-12"},
        {BitsOf(-0.0), "-0.0000000000"},
        {BitsOf(DBL_MAX), nullptr},
        {0x0000000000000001, "5e-324"},
        {0x7FF0000000000000, "inf"},
        {0x7FF8000000000000, "nan"},
        {0xFFF8000000000000, "-nan"},
        {0x7FF8000000000001, "nan(0x8000000000001)"},
        {0x7FF0000000000001, "nan(0x1)"},
        {0xFFFFFFFFFFFFFFFF, "-nan(0xFFFFFFFFFFFFF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::string text = DoubleText(c.bits, 10);
        if (c.text != nullptr) {
            EXPECT_EQ(text, c.text);
        }
        std::uint64_t back = 0;
        ASSERT_EQ(ReadDoubleBits(text, back), NumberFault::kNone) << text;
        EXPECT_EQ(back, c.bits);
    }
}

TEST(FloatText, TextsAreReadToTheirBits) {
    const struct {
        const char* text;
        NumberFault fault;
        std::uint32_t bits;
    } cases[] = {
        // The fixed forms of earlier texts read as before, rounded straight to a float.
        {"0.0000000000", NumberFault::kNone, 0},
        {"0.0001234568", NumberFault::kNone, BitsOf(0.0001234568f)},
        {"0.333333", NumberFault::kNone, BitsOf(0.333333f)},
        {" \t-8.75 ", NumberFault::kNone, BitsOf(-8.75f)},
        {"+5", NumberFault::kNone, BitsOf(5.0f)},
        {"05", NumberFault::kNone, BitsOf(5.0f)},
        {".5", NumberFault::kNone, BitsOf(0.5f)},
        {"1.5E3", NumberFault::kNone, BitsOf(1500.0f)},
        {"0x1.8p1", NumberFault::kNone, BitsOf(3.0f)},
        {"3.4028235e38", NumberFault::kNone, 0x7F7FFFFF},
        {"1e-50", NumberFault::kNone, 0},
        {"-1e-50", NumberFault::kNone, 0x80000000},
        {"-0", NumberFault::kNone, 0x80000000},
        {"1e-45", NumberFault::kNone, 0x00000001},
        {"Infinity", NumberFault::kNone, 0x7F800000},
        {"-INF", NumberFault::kNone, 0xFF800000},
        // NaNs: as the C library writes the quiet one, and with their fraction bits.
        {"nan", NumberFault::kNone, 0x7FC00000},
        {"-nan", NumberFault::kNone, 0xFFC00000},
        {"NaN", NumberFault::kNone, 0x7FC00000},
        {"nan(0x1)", NumberFault::kNone, 0x7F800001},
        {" -nan(0x2) ", NumberFault::kNone, 0xFF800002},
        {"+NAN(0X7fffff)", NumberFault::kNone, 0x7FFFFFFF},
        // Refused.
        {"1e39", NumberFault::kOutOfRange, 0},
        {"-1e39", NumberFault::kOutOfRange, 0},
        {"nan(0x800000)", NumberFault::kOutOfRange, 0},
        {"nan(0x10000000000000000)", NumberFault::kOutOfRange, 0},
        {"nan(0x0)", NumberFault::kNoNumber, 0},
        {"nan(1)", NumberFault::kNoNumber, 0},
        {"nan()", NumberFault::kNoNumber, 0},
        {"nan(0x1)x", NumberFault::kNoNumber, 0},
        {"nanx", NumberFault::kNoNumber, 0},
        {"\fnan", NumberFault::kNoNumber, 0},
        {"", NumberFault::kNoNumber, 0},
        {" ", NumberFault::kNoNumber, 0},
        {"-", NumberFault::kNoNumber, 0},
        {"--5", NumberFault::kNoNumber, 0},
        {"+-5", NumberFault::kNoNumber, 0},
        {"1.5x", NumberFault::kNoNumber, 0},
        {"1.5 2", NumberFault::kNoNumber, 0},
        {"1e", NumberFault::kNoNumber, 0},
        {"infinite", NumberFault::kNoNumber, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t bits = 0x12345678;
        EXPECT_EQ(ReadFloatBits(c.text, bits), c.fault);
        if (c.fault == NumberFault::kNone) {
            EXPECT_EQ(bits, c.bits);
        }
    }
    std::uint64_t bits = 0;
    EXPECT_EQ(ReadDoubleBits("0.1000000000", bits), NumberFault::kNone);
    EXPECT_EQ(bits, BitsOf(0.1));
    EXPECT_EQ(ReadDoubleBits("1e309", bits), NumberFault::kOutOfRange);
    EXPECT_EQ(ReadDoubleBits("nan(0x10000000000000)", bits), NumberFault::kOutOfRange);
    EXPECT_EQ(ReadDoubleBits("-nan(0x4)", bits), NumberFault::kNone);
    EXPECT_EQ(bits, 0xFFF0000000000004u);
}

// What the writer must give: the fixed form when it reads back to the bits, else the shortest
// decimal, found the long way, with printf and strtod.
template <typename Value, typename Bits>
std::string ExpectedText(Bits bits, int decimals) {
    Value value;
    std::memcpy(&value, &bits, sizeof value);
    char fixed[400];
    std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(value));
    Value back;
    if constexpr (sizeof(Value) == 4) {
        back = std::strtof(fixed, nullptr);
    } else {
        back = std::strtod(fixed, nullptr);
    }
    if (std::memcmp(&back, &value, sizeof value) == 0) return fixed;
    char shortest[64];
    return std::string(shortest, std::to_chars(shortest, shortest + sizeof shortest, value).ptr);
}

// Each finite value's text is the expected one and reads back to the value's bits.
template <typename Value, typename Bits>
void ExpectEveryTextReadsBack(const std::vector<Bits>& values, int decimals, std::string (*write)(Bits, int),
                              NumberFault (*read)(std::string_view, Bits&)) {
    constexpr Bits kExponent = static_cast<Bits>(sizeof(Bits) == 4 ? 0x7F800000 : 0x7FF0000000000000);
    for (const Bits bits : values) {
        if ((bits & kExponent) == kExponent) continue;
        const std::string text = write(bits, decimals);
        ASSERT_EQ(text, (ExpectedText<Value>(bits, decimals))) << std::hex << bits;
        Bits back = 0;
        ASSERT_EQ(read(text, back), NumberFault::kNone) << text;
        ASSERT_EQ(back, bits) << text;
    }
}

// Finite values of every exponent, and every value of the binades where the fixed forms stop
// being exact (floats around 2^-10 and 16, doubles around 2^19 and 2^33).
TEST(FloatText, EveryWrittenTextIsTheExpectedOneAndReadsBack) {
    std::mt19937_64 random(47);
    std::vector<std::uint32_t> floats;
    std::vector<std::uint64_t> doubles;
    for (int i = 0; i < 200000; ++i) {
        floats.push_back(static_cast<std::uint32_t>(random()));
        doubles.push_back(random());
    }
    for (const int exponent : {-12, -11, -10, -9, 2, 3, 4, 5}) {
        const std::uint32_t first = BitsOf(std::ldexp(1.0f, exponent));
        for (std::uint32_t step = 0; step < (1u << 23); step += 61) floats.push_back(first + step);
    }
    for (const int exponent : {17, 18, 19, 20, 31, 32, 33, 34}) {
        const std::uint64_t first = BitsOf(std::ldexp(1.0, exponent));
        for (int i = 0; i < 20000; ++i) doubles.push_back(first + (random() >> 12));
    }
    for (const int decimals : {6, 10}) {
        ExpectEveryTextReadsBack<float>(floats, decimals, FloatText, ReadFloatBits);
        ExpectEveryTextReadsBack<double>(doubles, decimals, DoubleText, ReadDoubleBits);
    }
}

// A NaN's bits must never pass through a float or double: the x87 unit of the 32-bit Windows
// build quiets a signalling NaN on loading it (0x7F800001 would come back as 0x7FC00001).
TEST(FloatText, EveryNanKeepsItsBitsSignallingOnesIncluded) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
        for (const std::uint32_t fraction : {0x1u, 0x2u, 0x3FFFFFu, 0x400000u, 0x400001u, 0x7FFFFFu}) {
            const std::uint32_t bits = sign | 0x7F800000u | fraction;
            std::uint32_t back = 0;
            ASSERT_EQ(ReadFloatBits(FloatText(bits, 10), back), NumberFault::kNone);
            EXPECT_EQ(back, bits) << FloatText(bits, 10);
        }
    }
    for (const std::uint64_t fraction : {0x1ull, 0x7FFFFFFFFFFFFull, 0x8000000000000ull, 0xFFFFFFFFFFFFFull}) {
        const std::uint64_t bits = 0x7FF0000000000000ull | fraction;
        std::uint64_t back = 0;
        ASSERT_EQ(ReadDoubleBits(DoubleText(bits, 10), back), NumberFault::kNone);
        EXPECT_EQ(back, bits) << DoubleText(bits, 10);
    }
}

}  // namespace
