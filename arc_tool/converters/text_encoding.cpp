/*
 * Finds out whether a side text is UTF-16, either by its byte-order mark or by the zero bytes of
 * its ASCII first line, and turns UTF-16 into UTF-8. Utf16ToUtf8 is fed consecutive pieces of the
 * file. Between calls it keeps a split byte, a waiting high surrogate and the byte offset, and
 * Finish must follow the last piece to catch anything left over. Its first fault sticks, so every
 * later call returns false.
 */
#include "arc_tool/converters/text_encoding.h"

#include <algorithm>
#include <iterator>

#include "arc_tool/converters/formatted_text.h"

namespace {

// It is compared with the unit as read in the file's byte order, so it matches FF FE in
// little-endian text and FE FF in big-endian text. It is dropped only when it is the first unit.
constexpr std::uint16_t kByteOrderMark = 0xFEFF;
constexpr std::uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

bool IsHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Picks 1 to 4 bytes by the size of the code point; for example, 0xE9 gives 0xC0|3 = C3 followed
// by 0x80|0x29 = A9.
void AppendUtf8(std::uint32_t code_point, std::string& out) {
    const auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
    if (code_point < 0x80) {
        byte(code_point);
    } else if (code_point < 0x800) {
        byte(0xC0 | (code_point >> 6));
        byte(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        byte(0xE0 | (code_point >> 12));
        byte(0x80 | ((code_point >> 6) & 0x3F));
        byte(0x80 | (code_point & 0x3F));
    } else {
        byte(0xF0 | (code_point >> 18));
        byte(0x80 | ((code_point >> 12) & 0x3F));
        byte(0x80 | ((code_point >> 6) & 0x3F));
        byte(0x80 | (code_point & 0x3F));
    }
}

}  // namespace

TextEncoding EncodingByMark(std::span<const std::uint8_t> start) {
    if (start.size() < 2) return TextEncoding::kUtf8;
    if (start[0] == 0xFF && start[1] == 0xFE) return TextEncoding::kUtf16LittleEndian;
    if (start[0] == 0xFE && start[1] == 0xFF) return TextEncoding::kUtf16BigEndian;
    return TextEncoding::kUtf8;
}

std::optional<TextEncoding> UnmarkedUtf16Encoding(std::span<const std::uint8_t> start) {
    constexpr std::size_t kMinUnits = 2, kMaxUnits = 4;
    // An odd last byte is not counted, so 5 bytes give 2 units.
    const std::size_t units = std::min(start.size() / 2, kMaxUnits);
    if (units < kMinUnits) return std::nullopt;
    // zero is the index, within each unit, of the byte that must be 0, and other is the index of
    // the byte that must not be 0. A byte-order mark fails both tests because neither FF nor FE is
    // zero.
    const auto all_units = [&](std::size_t zero, std::size_t other) {
        for (std::size_t i = 0; i < units; ++i) {
            if (start[2 * i + zero] != 0 || start[2 * i + other] == 0) return false;
        }
        return true;
    };
    if (all_units(1, 0)) return TextEncoding::kUtf16LittleEndian;
    if (all_units(0, 1)) return TextEncoding::kUtf16BigEndian;
    return std::nullopt;
}

void Utf16ToUtf8::UnpairedAt(std::uint16_t unit, std::uint64_t offset) {
    fault_ = FormattedText("an unpaired surrogate (0x%04X) at byte %llu", static_cast<unsigned>(unit),
                           static_cast<unsigned long long>(offset));
}

bool Utf16ToUtf8::Unit(std::uint16_t unit, std::string& out) {
    // offset_ is the unit's first byte in the file.
    if (high_ != 0) {
        if (!IsLowSurrogate(unit)) {
            // offset_ still names the current unit, so the waiting high surrogate began 2 bytes
            // earlier.
            UnpairedAt(high_, offset_ - 2);
            return false;
        }
        // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
        // is written as 4 bytes.
        AppendUtf8(0x10000 + ((std::uint32_t{high_} - 0xD800) << 10) + (unit - 0xDC00u), out);
        high_ = 0;
        return true;
    }
    if (IsHighSurrogate(unit)) {
        high_ = unit;
    } else if (IsLowSurrogate(unit)) {
        UnpairedAt(unit, offset_);
        return false;
    } else if (!(offset_ == 0 && unit == kByteOrderMark)) {
        AppendUtf8(unit, out);
    }
    return true;
}

bool Utf16ToUtf8::Convert(std::span<const std::uint8_t> piece, std::string& out) {
    if (!fault_.empty()) return false;
    // A UTF-8 character takes at most 3 bytes for each 2-byte code unit.
    out.reserve(out.size() + piece.size() / 2 * 3 + 3);
    std::size_t at = 0;
    if (byte_pending_ && !piece.empty()) {
        const std::uint8_t second = piece[at++];
        byte_pending_ = false;
        const auto unit =
            static_cast<std::uint16_t>(big_ ? (first_byte_ << 8) | second : (second << 8) | first_byte_);
        if (!Unit(unit, out)) return false;
        // offset_ moves on only after the unit is accepted, so a fault names the unit that caused
        // it.
        offset_ += 2;
    }
    for (; at + 1 < piece.size(); at += 2) {
        const std::uint8_t a = piece[at], b = piece[at + 1];
        const auto unit = static_cast<std::uint16_t>(big_ ? (a << 8) | b : (b << 8) | a);
        if (!Unit(unit, out)) return false;
        offset_ += 2;
    }
    if (at < piece.size()) {
        byte_pending_ = true;
        first_byte_ = piece[at];
    }
    return true;
}

bool Utf16ToUtf8::Finish() {
    if (!fault_.empty()) return false;
    if (byte_pending_) {
        fault_ = "an odd number of bytes";
    } else if (high_ != 0) {
        UnpairedAt(high_, offset_ - 2);
    }
    return fault_.empty();
}

std::optional<Utf16Text> Utf16TextAsUtf8(std::span<const std::uint8_t> bytes) {
    const TextEncoding encoding = EncodingByMark(bytes);
    if (encoding == TextEncoding::kUtf8) return std::nullopt;
    Utf16ToUtf8 converter(encoding == TextEncoding::kUtf16BigEndian);
    Utf16Text text;
    // Finish runs only when Convert succeeded; on a fault, utf8 holds whatever converted before
    // it.
    if (!converter.Convert(bytes, text.utf8) || !converter.Finish()) text.fault = converter.Fault();
    return text;
}

std::string TextStartAsUtf8(std::span<const std::uint8_t> start) {
    // For a text that starts with a mark, UnmarkedUtf16Encoding gives nothing and the mark
    // decides.
    const TextEncoding encoding = UnmarkedUtf16Encoding(start).value_or(EncodingByMark(start));
    if (encoding == TextEncoding::kUtf8) {
        if (start.size() >= 3 && std::equal(std::begin(kUtf8Mark), std::end(kUtf8Mark), start.begin()))
            start = start.subspan(3);
        return std::string(start.begin(), start.end());
    }
    std::string text;
    // The start may end inside a character or a surrogate pair, so faults are ignored and Finish
    // is not called; the text ends where conversion stopped.
    Utf16ToUtf8(encoding == TextEncoding::kUtf16BigEndian).Convert(start, text);
    return text;
}
