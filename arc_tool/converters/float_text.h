// Floats and doubles of the converters' side texts, carried as their bits from the resource to the
// text and back, so that a text nobody edited gives back every bit.
//
// Written: the text's own fixed form ("%.6f" in the texture info and item-list texts, "%.10f" in
// LOT texts and the XFS XML) wherever that reads back to the same bits; else the shortest decimal
// that does ("1e-12", "0.00012345679", "0.30000000000000004"); "inf" and "-inf"; the quiet NaN
// of either sign with no other fraction bits as "nan" and "-nan", as the fixed form writes it; and
// every other NaN as "nan(0x<fraction bits>)" with its sign ("nan(0x400001)", "-nan(0x1)"), which
// no decimal carries.
//
// Read: any form of a number that rounds to the value (decimals, exponents, hexadecimal floats,
// "inf", "infinity"), rounded straight to the type; "nan" (the quiet NaN of its sign, as the C
// library writes it) and the NaN form above with its bits as they stand, a signalling NaN included.
//
// A NaN is never held as a float or double on the way, in either direction: the x87 unit of the
// 32-bit Windows build quiets a signalling NaN as soon as it loads one (0x7F800001 would come back
// as 0x7FC00001), so values travel as their bits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "arc_tool/converters/text_numbers.h"

// The most decimals of a text's fixed form: with more, a float that is a power of two below 1 could
// need more decimals than the form has although it is exact in the shortest form.
inline constexpr int kMaxFixedFloatDecimals = 10;

// Appends the text of the 32-bit float or 64-bit double with these bits; decimals is the text's
// fixed form (0 to kMaxFixedFloatDecimals).
void AppendFloatText(std::string& out, std::uint32_t bits, int decimals);
void AppendDoubleText(std::string& out, std::uint64_t bits, int decimals);

// Reads the whole text, blanks and tabs around it passed over, as the bits of a 32-bit float or a
// 64-bit double. A decimal that rounds to a finite value of the type (0.1, or 3.4028235e38 for a
// float) is that value; one that rounds to an infinity is out of range, and so is a NaN whose
// fraction does not fit the type; "nan(0x0)" and any other text are no number.
NumberFault ReadFloatBits(std::string_view text, std::uint32_t& bits);
NumberFault ReadDoubleBits(std::string_view text, std::uint64_t& bits);
