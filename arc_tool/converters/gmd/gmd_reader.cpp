/*
 * Reads a GMD table's header, then walks its variables and texts in file order to give the
 * editable text. TextWalker runs twice on the same bytes: first without a stream, where it only
 * sums the text's size and checks every count and offset, noting damage or warnings in the result;
 * then, if that pass accepted the table, with a stream, where it writes the same lines.
 * CheckGmdTable and WriteGmdText each read the header anew, so the two passes share only the bytes
 * and the flags. GmdReadBackFault runs the checking pass on a freshly built table to find what a
 * round trip would not keep.
 */
#include "arc_tool/converters/gmd/gmd_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "arc_tool/converters/gmd/gmd_format.h"
#include "arc_tool/converters/gmd/gmd_text_parser.h"
#include "arc_tool/converters/resource_bytes.h"

namespace {

// A table gives a text little larger than itself, except a 0x10202 table whose offsets all name
// one long text: its text is bounded so that a small damaged table cannot fill memory or disk.
std::uint64_t TextSizeLimit(std::size_t table_size) {
    // For example, a 1000-byte table may give 64 * 1000 + 1048576 = 1112576 bytes; the 256 MiB cap
    // takes over from tables of 4177920 bytes upward.
    return std::min<std::uint64_t>(64 * std::uint64_t{table_size} + (std::uint64_t{1} << 20),
                                   std::uint64_t{256} << 20);
}

// Both numbers are widened to unsigned long long so that every format uses %llu; a format with one
// conversion ignores the second. Text past 159 characters is cut off by snprintf.
std::string Describe(const char* format, std::uint64_t first, std::uint64_t second = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(first),
                  static_cast<unsigned long long>(second));
    return text;
}

std::string_view Decimal(std::uint32_t value, char (&digits)[10]) {
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    return std::string_view(digits, static_cast<std::size_t>(end.ptr - digits));
}

// Characters a number and its "=" take in a text line.
std::uint64_t IndexSize(std::uint32_t number) {
    char digits[10];
    // Matches PrintGmdIndex: 7 gives "0007=", 5 characters; 12345 gives "12345=", 6.
    return std::max<std::size_t>(Decimal(number, digits).size(), 4) + 1;
}

// Whether a text, written on its TEXT line, reads back as itself. Its line breaks are kept,
// and so is a line break at its end (see WriteGmdText), but a line that begins like a numbered
// text line starts a new text.
bool TextReadsBack(std::string_view text) {
    // Only lines after a line feed are tested; the first line follows the TEXT key on the same
    // line, so it cannot start a new text.
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        if (IsNumberedTextLine(text.substr(at + 1))) return false;
    }
    return true;
}

struct Layout {
    // A 0x10202 table, which has no variables and reaches its texts through offsets.
    bool shortHeader = false;
    std::size_t headerSize = 0;
    std::uint32_t language = 0;
    std::uint32_t variables = 0;
    std::uint32_t texts = 0;
};

// Reads the header: false with the result's status set when the table is refused there.
bool ReadLayout(const ResourceBytes& table, GmdTextResult& result, Layout& layout) {
    // The magic is tested first so that a file of another kind is reported as not GMD rather than
    // as damaged.
    if (!table.Has(0, 4) || table.U32(0) != kGmdMagic) {
        result.status = GmdTextStatus::kNotGmd;
        return false;
    }
    if (!table.Has(kGmdVersionAt, 4)) {
        result.status = GmdTextStatus::kDamaged;
        result.damage = "it ends inside its header";
        return false;
    }
    result.version = table.U32(kGmdVersionAt);
    layout.shortHeader = result.version == kGmdVersion10202;
    if (!layout.shortHeader && !IsWritableGmdVersion(result.version)) {
        result.status = GmdTextStatus::kUnsupportedVersion;
        return false;
    }
    layout.headerSize = layout.shortHeader ? kGmdShortHeaderSize : kGmdHeaderSize;
    if (!table.Has(0, layout.headerSize)) {
        result.status = GmdTextStatus::kDamaged;
        result.damage =
            Describe("its header needs %llu bytes but it has %llu", layout.headerSize, table.Size());
        return false;
    }
    layout.language = table.U32(kGmdLanguageAt);
    // The short header has no variable count, so Variables writes nothing for it.
    layout.variables = layout.shortHeader ? 0 : table.U32(kGmdVariableCountAt);
    layout.texts = table.U32(layout.shortHeader ? kGmdShortTextCountAt : kGmdTextCountAt);
    return true;
}

// Walks a table in text order. Without a stream it checks every count and offset, sums the
// text's size and notes what the text cannot carry; with one it writes the text of a table that
// passed that check.
class TextWalker {
  public:
    // Warnings are noted only in the checking pass, so the writing pass cannot add them a second
    // time.
    TextWalker(const ResourceBytes& table, const Layout& layout, bool simple, GmdTextResult& result,
               GmdTextStream* out)
        : table_(table),
          layout_(layout),
          simple_(simple),
          result_(result),
          out_(out),
          limit_(TextSizeLimit(table.Size())),
          note_warnings_(out == nullptr && !simple && !layout.shortHeader) {}

    void Walk() {
        if (!simple_) {
            Put("GMD\r\nLANGUAGE=");
            // In the writing pass "GMD" and "LANGUAGE=" are already out, so a kBadLanguage table
            // writes exactly that prefix. The simple form has no header lines and never tests the
            // language.
            if (layout_.language >= kGmdLanguageNames.size()) {
                result_.status = GmdTextStatus::kBadLanguage;
                return;
            }
            Put(kGmdLanguageNames[layout_.language]);
            Put("\r\nVERSION=");
            char digits[10];
            Put(Decimal(result_.version, digits));
            Put("\r\n");
        }
        std::size_t cursor = 0;
        // The texts of a full-header table follow the names directly, so the cursor passes from
        // one to the other.
        if (!Variables(cursor)) return;
        if (layout_.shortHeader ? !OffsetTexts() : !TextsInOrder(cursor)) return;
        // A final line break of the last text is kept by one more line end after it.
        if (!simple_ && last_text_ends_line_) Put("\r\n");
        // size_ grows only when there is no stream, so this test can fire only in the checking
        // pass.
        if (size_ > limit_) Damaged(Describe("its texts would make a text of more than %llu bytes", limit_));
    }

  private:
    // The value list, then the name list; cursor ends after the names.
    bool Variables(std::size_t& cursor) {
        const std::size_t pairs = layout_.headerSize;
        const std::uint32_t count = layout_.variables;
        // The whole pair list is bounds-checked here, so the loop below reads its u32s without
        // further checks.
        if (!table_.HasItems(pairs, count, kGmdPairSize)) {
            return Damaged(Describe("its %llu variables run past its end", count));
        }
        char digits[10];
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t pair = pairs + i * kGmdPairSize;
            // All value lines come first, then the name lines repeat the numbers in the same
            // order, which is the split the text parser expects.
            Line("VAR", table_.U32(pair), Decimal(table_.U32(pair + 4), digits));
        }
        cursor = pairs + std::size_t{count} * kGmdPairSize;
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view name;
            if (!table_.CString(cursor, name)) {
                return Damaged(Describe("the name of variable %llu has no end inside it", i));
            }
            const std::uint32_t number = table_.U32(pairs + i * kGmdPairSize);
            if (note_warnings_ && name.find('\n') != std::string_view::npos) {
                result_.warnings.push_back({GmdTextWarning::Kind::kNameWithLineBreak, number});
            }
            Line("VAR", number, name);
            // Steps over the name and its zero byte.
            cursor += name.size() + 1;
        }
        // A blank line parts the variables from the texts, and only when there are variables.
        if (count != 0) Put("\r\n");
        return true;
    }

    bool TextsInOrder(std::size_t cursor) {
        for (std::uint32_t i = 0; i < layout_.texts; ++i) {
            std::string_view text;
            if (!table_.CString(cursor, text)) return Damaged(Describe("text %llu has no end inside it", i));
            Text(i, text);
            // Stops at once past the limit; returning true lets Walk report the size as the
            // damage.
            if (size_ > limit_) return true;
            cursor += text.size() + 1;
        }
        return true;
    }

    bool OffsetTexts() {
        const std::size_t offsets = layout_.headerSize;
        if (!table_.HasItems(offsets, layout_.texts, 4)) {
            return Damaged(Describe("its offset table of %llu texts runs past its end", layout_.texts));
        }
        // Offsets count from the text block, which follows the offsets and 4 unread bytes: with 3
        // texts it starts at 24 + 12 + 4 = 40, and offset 5 is read at 45.
        const std::uint64_t block = offsets + std::uint64_t{layout_.texts} * 4 + 4;
        for (std::uint32_t i = 0; i < layout_.texts; ++i) {
            const std::uint32_t offset = table_.U32(offsets + std::size_t{i} * 4);
            // A text without an offset gets no line, but the next ones keep their own index, so
            // the numbers can skip, e.g. TEXT0000 then TEXT0002.
            if (offset == kGmdNoText) continue;
            std::string_view text;
            if (!table_.CString(block + offset, text))
                return Damaged(Describe("text %llu lies outside it", i));
            Text(i, text);
            if (size_ > limit_) return true;
        }
        return true;
    }

    void Text(std::uint32_t index, std::string_view text) {
        if (note_warnings_ && !TextReadsBack(text)) {
            result_.warnings.push_back({GmdTextWarning::Kind::kTextWithTextLine, index});
        }
        // Only the last text walked decides whether Walk adds one more line end.
        last_text_ends_line_ = !text.empty() && text.back() == '\n';
        if (!simple_) {
            Line("TEXT", index, text);
            return;
        }
        if (index != 0) Put("\r\n\r\n");
        Put("TEXT=");
        Put(text);
    }

    void Line(std::string_view key, std::uint32_t number, std::string_view value) {
        Put("\r\n");
        Put(key);
        if (out_ != nullptr) {
            // The writing pass prints the padded number; the checking pass adds its width through
            // IndexSize, and the two must agree for the size to be right.
            PrintGmdIndex(number, *out_);
        } else {
            size_ += IndexSize(number);
        }
        Put(value);
    }

    void Put(std::string_view text) {
        if (out_ != nullptr) {
            out_->Put(text);
        } else {
            size_ += text.size();
        }
    }

    bool Damaged(std::string damage) {
        result_.status = GmdTextStatus::kDamaged;
        result_.damage = std::move(damage);
        // A damaged result carries only the damage, not warnings found before it.
        result_.warnings.clear();
        return false;
    }

    const ResourceBytes& table_;
    const Layout& layout_;
    bool simple_;
    GmdTextResult& result_;
    GmdTextStream* out_;
    std::uint64_t size_ = 0;
    std::uint64_t limit_;
    bool note_warnings_;
    bool last_text_ends_line_ = false;
};

}  // namespace

// Pads with the leading part of "0000": for 12, "00" then "12" then "=".
void PrintGmdIndex(std::uint32_t number, GmdTextStream& out) {
    char digits[10];
    const std::string_view decimal = Decimal(number, digits);
    if (decimal.size() < 4) out.Put(std::string_view("0000", 4 - decimal.size()));
    out.Put(decimal);
    out.Put("=");
}

GmdTextResult CheckGmdTable(std::span<const std::uint8_t> bytes, bool big_endian, bool simple) {
    GmdTextResult result;
    const ResourceBytes table(bytes, big_endian);
    Layout layout;
    if (!ReadLayout(table, result, layout)) return result;
    // The walker fills result through its reference and is discarded at once.
    TextWalker(table, layout, simple, result, nullptr).Walk();
    return result;
}

void WriteGmdText(std::span<const std::uint8_t> bytes, bool big_endian, bool simple, GmdTextStream& out) {
    GmdTextResult result;
    const ResourceBytes table(bytes, big_endian);
    Layout layout;
    // A refused header writes nothing; this result is dropped, so callers take the status from
    // CheckGmdTable.
    if (!ReadLayout(table, result, layout)) return;
    TextWalker(table, layout, simple, result, &out).Walk();
}

GmdTextResult GmdTableToText(std::span<const std::uint8_t> table, bool big_endian, bool simple) {
    GmdTextResult result = CheckGmdTable(table, big_endian, simple);
    // A kBadLanguage table still gets its text up to "LANGUAGE=".
    if (result.status != GmdTextStatus::kWritten && result.status != GmdTextStatus::kBadLanguage)
        return result;
    // Each piece is appended to result.text, and Flush is called before returning so that nothing
    // the stream still holds is left out.
    GmdTextStream out([&result](std::string_view piece) { result.text += piece; });
    WriteGmdText(table, big_endian, simple, out);
    out.Flush();
    return result;
}

std::optional<std::string> GmdReadBackFault(std::span<const std::uint8_t> table, bool big_endian) {
    // The full form is checked because only it notes the warnings that make a round trip fail.
    const GmdTextResult read = CheckGmdTable(table, big_endian, false);
    if (read.status == GmdTextStatus::kDamaged) return read.damage;
    // Not GMD, an unsupported version and a language out of range all end up with this one
    // message.
    if (read.status != GmdTextStatus::kWritten) return std::string("its header does not read as written");
    if (read.warnings.empty()) return std::nullopt;
    // Only the first warning is reported, with its variable or text number padded to four digits
    // as on its line.
    const GmdTextWarning& warning = read.warnings.front();
    return warning.kind == GmdTextWarning::Kind::kNameWithLineBreak
               ? Describe("the name of VAR%04llu holds a line break", warning.number)
               : Describe("TEXT%04llu holds a line that reads as the start of a new text", warning.number);
}
