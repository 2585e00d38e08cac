/*
 * Writes and reads the info text that carries TEX header fields beside a DDS image. The writers
 * print each field of a TexHeaderRe5 or TexHeaderRe6 as a "key=value" line ending in CR LF.
 * ParseTexInfoText walks the lines through ForEachInfoLine and hands each one to StoreRe5 or
 * StoreRe6, which find the field by substring in a fixed test order. TexInfoTextFault checks the
 * same text against tables that list the same keys in the same order, so it refuses values that
 * the parser would cut down or read as zero. NextInfoTextLine is the line splitter that both paths
 * share.
 */
#include "arc_tool/converters/tex_dds/tex_info_text.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/float_text.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/text_numbers.h"
#include "arc_tool/text_bytes.h"

namespace {

// The bits are reinterpreted so that %i prints a u32 of 2^31 or more as negative: 4294967295
// prints as -1.
int AsSigned(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

// This is a substring test, not equality: the key "Float10" holds "Float1", and the value "RE5x"
// holds "RE5".
bool KeyHas(std::string_view key, std::string_view name) {
    return key.find(name) != std::string_view::npos;
}

// A whole number's bits, as TexInfoTextFault checks it: a value that is none or that the field
// cannot hold is refused there, and reads here as 0.
std::uint32_t IntegerValue(std::string_view value) {
    std::uint64_t bits = 0;
    if (ReadWholeNumber(value, NumberBase::kDecimal, kBitsOf32, bits) != NumberFault::kNone) return 0;
    return static_cast<std::uint32_t>(bits);
}

std::uint8_t ByteValue(std::string_view value) {
    // Only the low 8 bits of the 32-bit read are kept, so 300 becomes 44. The byte range is
    // checked only in TexInfoTextFault.
    return static_cast<std::uint8_t>(IntegerValue(value));
}

// The bits of a float value line. One that TexInfoTextFault refuses ("2.5=x") is read as far as
// it is a number, as the C library reads it.
std::uint32_t FloatBits(std::string_view value) {
    std::uint32_t bits = 0;
    if (ReadFloatBits(value, bits) == NumberFault::kNone) return bits;
    const std::string text(value);
    // The copy gives strtof the null-terminated string it needs, which a string_view need not be.
    // strtof stops at the first character that cannot continue a number, and it yields 0.0 (bits
    // 0) when no number starts the text.
    return std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr));
}

void AppendFloatLine(std::string& text, std::string_view key, std::uint32_t bits) {
    text += key;
    AppendFloatText(text, bits, 6);  // "%f"
    text += "\r\n";
}

// kWrongVersion ends the reading in ParseTexInfoText; kVersionFound marks the text as matching the
// layout.
enum class LineResult { kStored, kWrongVersion, kVersionFound };

LineResult StoreRe5(std::string_view key, std::string_view value, TexHeaderRe5* header) {
    // The version is tested before the null check, so a call with no record still learns whether
    // the text matches.
    if (KeyHas(key, "Texversion")) {
        return KeyHas(value, "RE5") ? LineResult::kVersionFound : LineResult::kWrongVersion;
    }
    if (header == nullptr) return LineResult::kStored;
    // The tests run in this order and the first match wins. kRe5Fields must list the keys the same
    // way, so that TexInfoTextFault judges the field that is actually stored.
    if (KeyHas(key, "Width")) {
        header->Width = static_cast<std::uint16_t>(IntegerValue(value));
    } else if (KeyHas(key, "Height")) {
        header->Height = static_cast<std::uint16_t>(IntegerValue(value));
    } else if (KeyHas(key, "Textype")) {
        header->Textype = IntegerValue(value);
    } else if (KeyHas(key, "Mips")) {
        header->Mips = ByteValue(value);
    } else if (KeyHas(key, "Byte1")) {
        header->Byte1 = ByteValue(value);
    } else if (KeyHas(key, "Byte2")) {
        header->Byte2 = ByteValue(value);
    } else if (KeyHas(key, "Byte3")) {
        header->Byte3 = ByteValue(value);
    } else if (KeyHas(key, "Float1")) {
        header->Float1 = FloatBits(value);
    } else if (KeyHas(key, "Float2")) {
        header->Float2 = FloatBits(value);
    } else if (KeyHas(key, "Float3")) {
        header->Float3 = FloatBits(value);
    } else if (KeyHas(key, "Uint1")) {
        header->Uint1 = IntegerValue(value);
    } else if (KeyHas(key, "Uint2")) {
        header->Uint2 = IntegerValue(value);
    } else if (KeyHas(key, "Uint3")) {
        header->Uint3 = IntegerValue(value);
    }
    return LineResult::kStored;
}

LineResult StoreRe6(std::string_view key, std::string_view value, TexHeaderRe6* header) {
    if (KeyHas(key, "Texversion")) {
        return KeyHas(value, "RE6") || KeyHas(value, "DMC4SE") ? LineResult::kVersionFound
                                                               : LineResult::kWrongVersion;
    }
    if (header == nullptr) return LineResult::kStored;
    // Width and Height are matched first, so these keys reach no later test and change nothing.
    if (KeyHas(key, "Width") || KeyHas(key, "Height")) {
        // The DDS decides the size.
    } else if (KeyHas(key, "Mips")) {
        header->Mips = ByteValue(value);
    } else if (KeyHas(key, "Uint1")) {
        header->Uint1 = IntegerValue(value);
    } else if (KeyHas(key, "Byte1")) {
        header->Byte1 = ByteValue(value);
    } else if (KeyHas(key, "Byte2")) {
        header->Byte2 = ByteValue(value);
    } else if (KeyHas(key, "Byte3")) {
        header->Byte3 = ByteValue(value);
    } else if (KeyHas(key, "Textype")) {
        // Textype is tested last, as in kRe6Fields, and RE6 keeps it as a byte, so a value of 300
        // is stored as 44.
        header->Textype = ByteValue(value);
    }
    return LineResult::kStored;
}

}  // namespace

bool NextInfoTextLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    line = text.substr(0, end);
    // CR LF counts as one line end, and a lone CR or LF counts as one too. So "a\r\n\nb" gives the
    // lines "a", "" and "b".
    if (end < text.size() && text[end] == '\r') {
        ++end;
        if (end < text.size() && text[end] == '\n') ++end;
    } else if (end < text.size() && text[end] == '\n') {
        ++end;
    }
    // A last line without a line end is returned whole and leaves text empty, so the next call
    // returns false.
    text.remove_prefix(end);
    return true;
}

std::string LongInfoTextLineFault(std::size_t number) {
    return FormattedText("line %u is longer than the %u characters that a line may hold",
                         static_cast<unsigned>(number), static_cast<unsigned>(kInfoTextLineLimit));
}

std::string WriteTexInfoTextRe5(const TexHeaderRe5& header) {
    // ForEachInfoLine needs the first line "TEX" to read the text back, and the Texversion line
    // after it lets ParseTexInfoText find the layout family.
    std::string text = "TEX\r\nTexversion=RE5\r\n";
    AppendFormatted(text, "Textype=%i\r\n", AsSigned(header.Textype));
    AppendFormatted(text, "Width=%i\r\n", header.Width);
    AppendFormatted(text, "Height=%i\r\n", header.Height);
    AppendFormatted(text, "Mips=%i\r\n", header.Mips);
    AppendFormatted(text, "Byte1=%i\r\n", header.Byte1);
    AppendFormatted(text, "Byte2=%i\r\n", header.Byte2);
    AppendFormatted(text, "Byte3=%i\r\n", header.Byte3);
    AppendFloatLine(text, "Float1=", header.Float1);
    AppendFloatLine(text, "Float2=", header.Float2);
    AppendFloatLine(text, "Float3=", header.Float3);
    AppendFormatted(text, "Uint1=%i\r\n", AsSigned(header.Uint1));
    AppendFormatted(text, "Uint2=%i\r\n", AsSigned(header.Uint2));
    AppendFormatted(text, "Uint3=%i\r\n", AsSigned(header.Uint3));
    return text;
}

std::string WriteTexInfoTextRe6(const TexHeaderRe6& header, TexLayout layout, std::string_view dds_format) {
    std::string text =
        layout == kTexLayoutDmc4se ? "TEX\r\nTexversion=DMC4SE\r\n" : "TEX\r\nTexversion=RE6\r\n";
    AppendFormatted(text, "Textype=%i\r\n", header.Textype);
    // Width and Height are decoded from the size bits, so they show what the header holds.
    // Re6Height always gives an even number.
    AppendFormatted(text, "Width=%i\r\n", AsSigned(Re6Width(header.SizeBits)));
    AppendFormatted(text, "Height=%i\r\n", AsSigned(Re6Height(header.SizeBits)));
    AppendFormatted(text, "Mips=%i\r\n", header.Mips);
    AppendFormatted(text, "Uint1=%i\r\n", AsSigned(header.Uint1));
    AppendFormatted(text, "Byte1=%i\r\n", header.Byte1);
    AppendFormatted(text, "Byte2=%i\r\n", header.Byte2);
    AppendFormatted(text, "Byte3=%i\r\n", header.Byte3);
    // dds_format is written as given. No reader here keeps it, because "DDSFormat" holds none of
    // the keys that StoreRe6 or kRe6Fields test.
    text.append("DDSFormat=").append(dds_format).append("\r\n");
    return text;
}

bool ParseTexInfoText(std::string_view text, int tex_format, TexHeaderRe5* re5, TexHeaderRe6* re6) {
    bool found = false;
    bool wrong_version = false;
    const bool named =
        ForEachInfoLine(text, [&](std::string_view, std::string_view key, std::string_view value) {
            LineResult result = LineResult::kStored;
            if (tex_format == kTexLayoutRe5) {
                result = StoreRe5(key, value, re5);
            } else if (tex_format == kTexLayoutRe6 || tex_format == kTexLayoutDmc4se) {
                result = StoreRe6(key, value, re6);
            }
            // The flag is assigned, not or-ed, on each line. A kWrongVersion line also returns
            // false, which ends the reading, so once the flag is set it stays set.
            wrong_version = result == LineResult::kWrongVersion;
            if (result == LineResult::kVersionFound) found = true;
            return !wrong_version;
        });
    // A text that names RE5 and then RE6 sets both found and wrong_version, so it is refused. A
    // tex_format outside 0-2 leaves every result at kStored, so found stays false.
    return named && found && !wrong_version;
}

bool ReadTexInfoText(const std::string& path, int tex_format, TexHeaderRe5* re5, TexHeaderRe6* re6) {
    const std::optional<SideText> text = ReadSideText(path);
    if (!text) return false;
    return ParseTexInfoText(text->Text(), tex_format, re5, re6);
}

namespace {

// What a value line stores, as the reader finds its key; kNone for keys whose value is not kept
// or is replaced by the DDS's (Width, Height, Mips).
enum class InfoField { kNone, kWord, kByte, kFloat };

struct InfoFieldRow {
    std::string_view key;
    InfoField kind;
};

// The keys in the order in which the reader tests them (the first one that the line's key holds
// decides), with what each keeps.
constexpr InfoFieldRow kRe5Fields[] = {
    {"Texversion", InfoField::kNone}, {"Width", InfoField::kNone},   {"Height", InfoField::kNone},
    {"Textype", InfoField::kWord},    {"Mips", InfoField::kNone},    {"Byte1", InfoField::kByte},
    {"Byte2", InfoField::kByte},      {"Byte3", InfoField::kByte},   {"Float1", InfoField::kFloat},
    {"Float2", InfoField::kFloat},    {"Float3", InfoField::kFloat}, {"Uint1", InfoField::kWord},
    {"Uint2", InfoField::kWord},      {"Uint3", InfoField::kWord},
};
// These rows follow the order of StoreRe6's tests, which differs from RE5's: Mips comes before
// Uint1 and Textype comes last.
constexpr InfoFieldRow kRe6Fields[] = {
    {"Texversion", InfoField::kNone}, {"Width", InfoField::kNone}, {"Height", InfoField::kNone},
    {"Mips", InfoField::kNone},       {"Uint1", InfoField::kWord}, {"Byte1", InfoField::kByte},
    {"Byte2", InfoField::kByte},      {"Byte3", InfoField::kByte}, {"Textype", InfoField::kByte},
};

std::span<const InfoFieldRow> InfoFields(int tex_format) {
    // Any tex_format other than 0 gets the RE6 rows, including values that ParseTexInfoText
    // rejects.
    if (tex_format == kTexLayoutRe5) return kRe5Fields;
    return kRe6Fields;
}

// The row of the key among the fields, or the fields' size when the key names none.
std::size_t InfoFieldOf(std::span<const InfoFieldRow> fields, std::string_view key) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The first row whose name the key holds wins, as in StoreRe5 and StoreRe6.
        if (KeyHas(key, fields[i].key)) return i;
    }
    return fields.size();
}

// Why the value cannot be held by a field of that kind, or nothing.
std::optional<std::string> InfoValueFault(InfoField field, std::string_view value) {
    // kNone rows accept any value, because the value is either replaced by the DDS or not kept.
    if (field == InfoField::kFloat) {
        std::uint32_t bits = 0;
        const NumberFault read = ReadFloatBits(value, bits);
        if (read != NumberFault::kNone) return FloatFaultText(read, 4);
    } else if (field != InfoField::kNone) {
        // Bytes are checked against 8 bits and words against 32, so a Byte1 of 300 is refused here
        // even though ParseTexInfoText would store 44.
        const NumberRange range = field == InfoField::kByte ? kBitsOf8 : kBitsOf32;
        std::uint64_t bits = 0;
        const NumberFault read = ReadWholeNumber(value, NumberBase::kDecimal, range, bits);
        if (read != NumberFault::kNone) return NumberFaultText(read, range);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> TexInfoTextFault(std::string_view text, int tex_format) {
    const std::span<const InfoFieldRow> fields = InfoFields(tex_format);
    std::optional<std::string> fault;
    // There is one flag per row, set when a line names that row even if its value is refused.
    std::vector<bool> given(fields.size());
    std::size_t stopped_at = 0, long_line = 0;
    ForEachInfoLine(
        text,
        [&](std::string_view line, std::string_view key, std::string_view value) {
            const std::size_t row = InfoFieldOf(fields, key);
            // A line whose key names no row is passed over and does not stop the reading.
            if (row == fields.size()) return true;
            given[row] = true;
            if (const auto why = InfoValueFault(fields[row].kind, value))
                fault = FormattedText("%s %s", QuotedExcerpt(line).c_str(), why->c_str());
            // Returning false stops the reading at the first refused value, so later lines are
            // neither checked nor measured for length.
            return !fault;
        },
        &stopped_at, &long_line);
    // Lines are read whole; one longer than an info text's lines is refused all the same.
    if (long_line != 0) return LongInfoTextLineFault(long_line);
    // A long line noted before this point wins over a value fault, because each line, the faulting
    // one included, has its length noted before its value is checked.
    if (fault) return fault;
    // Missing fields are reported in table order, so for RE5 Textype is named before Byte1. A text
    // whose first line lacks "TEX" reads no lines, so the first kept field is reported missing
    // with stopped_at at 0.
    for (std::size_t row = 0; row < fields.size(); ++row) {
        if (given[row] || fields[row].kind == InfoField::kNone) continue;
        // Each key views a whole string literal, which ends in a null character, so data() can be
        // printed with %s.
        if (stopped_at == 0) return FormattedText("it gives no %s line", fields[row].key.data());
        return FormattedText("it gives no %s line before line %u, which holds no \"=\" and ends the reading",
                             fields[row].key.data(), static_cast<unsigned>(stopped_at));
    }
    return std::nullopt;
}
