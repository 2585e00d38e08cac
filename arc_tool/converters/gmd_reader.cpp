/*
 * Turns a GMD table's bytes into its editable text, checking every length and offset against the
 * table so that bad input ends in kDamaged instead of a read past its end. GmdTableToText reads
 * the header and chooses the short header for kGmdVersion10202. It then drives a TextWriter that
 * appends to result.text: the header lines, then the variables, then each text. Full-header tables
 * store their texts back to back after the variable names. Short-header tables keep an offset
 * table, and those offsets count from a block that starts 4 bytes past it.
 */
#include "arc_tool/converters/gmd_reader.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "arc_tool/converters/gmd_format.h"
#include "arc_tool/converters/resource_bytes.h"

namespace {

// A table gives a text little larger than itself, except a 0x10202 table whose offsets all name
// one long text: its text is bounded so that a small damaged table cannot fill memory or disk.
std::uint64_t TextSizeLimit(std::size_t table_size) {
    // A 1000-byte table gives 64000 + 1048576 = 1112576 bytes; the 256 MiB cap takes over once a
    // table passes 4177920 bytes.
    return std::min<std::uint64_t>(64 * std::uint64_t{table_size} + (std::uint64_t{1} << 20),
                                   std::uint64_t{256} << 20);
}

std::string Describe(const char* format, std::uint64_t first, std::uint64_t second = 0) {
    // Messages longer than the buffer are cut by snprintf; second is ignored by formats with only
    // one %llu.
    char text[160];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(first),
                  static_cast<unsigned long long>(second));
    return text;
}

class TextWriter {
  public:
    // text_ refers to the caller's string, so the writer must not outlive it; the limit is fixed
    // from the table size here.
    TextWriter(const ResourceBytes& table, bool simple, std::string& text)
        : table_(table), simple_(simple), text_(text), limit_(TextSizeLimit(table.Size())) {}

    void Header(std::uint32_t version, std::string_view language) {
        text_ += "LANGUAGE=";
        text_ += language;
        text_ += "\r\nVERSION=";
        text_ += std::to_string(version);
        text_ += "\r\n";
    }

    // The value list, then the name list of the variables: pairs at pairs_at, names after them.
    // Returns the end of the names, or 0 with damage set.
    std::size_t Variables(std::size_t pairs_at, std::uint32_t count, std::string& damage) {
        // Checked before the loop, so each U32 read below lies inside the table.
        if (!table_.HasItems(pairs_at, count, kGmdPairSize)) {
            damage = Describe("its %llu variables run past its end", count);
            return 0;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t pair = pairs_at + i * kGmdPairSize;
            // Each variable gets two VAR lines with the same number, one here with its value and
            // one below with its name; the parser's ValueListSize relies on this pairing to split
            // the lines again.
            Line("VAR", table_.U32(pair), std::to_string(table_.U32(pair + 4)));
        }
        std::size_t cursor = pairs_at + std::size_t{count} * kGmdPairSize;
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view name;
            if (!table_.CString(cursor, name)) {
                damage = Describe("the name of variable %llu has no end inside it", i);
                return 0;
            }
            Line("VAR", table_.U32(pairs_at + i * kGmdPairSize), name);
            cursor += name.size() + 1;
        }
        // Line starts each line with its own "\r\n", so this leaves a blank line between the
        // variables and the texts.
        if (count != 0) text_ += "\r\n";
        // pairs_at is the header size, which is never 0, so 0 can only mean damage.
        return cursor;
    }

    // Text number index of the table.
    void Text(std::uint32_t index, std::string_view text) {
        if (!simple_) {
            Line("TEXT", index, text);
            return;
        }
        // Simple texts carry no number and are separated by a blank line; index 0 gets no
        // separator.
        if (index != 0) text_ += "\r\n\r\n";
        text_ += "TEXT=";
        text_ += text;
    }

    // Checked after each append, so the text can pass the limit by one text before writing stops.
    bool TooLarge() const { return text_.size() > limit_; }
    std::uint64_t Limit() const { return limit_; }

  private:
    void Line(std::string_view key, std::uint32_t number, std::string_view value) {
        text_ += "\r\n";
        text_ += key;
        PrintGmdIndex(number, text_);
        text_ += value;
    }

    const ResourceBytes& table_;
    bool simple_;
    std::string& text_;
    std::uint64_t limit_;
};

}  // namespace

GmdTextResult GmdTableToText(std::span<const std::uint8_t> bytes, bool big_endian, bool simple) {
    GmdTextResult result;
    const ResourceBytes table(bytes, big_endian);
    // Clears the partial text so that callers never see half a text alongside kDamaged.
    const auto damaged = [&result](std::string damage) {
        result.status = GmdTextStatus::kDamaged;
        result.damage = std::move(damage);
        result.text.clear();
        return result;
    };

    // The magic is tested first so that non-GMD input gets kNotGmd rather than kDamaged.
    if (!table.Has(0, 4) || table.U32(0) != kGmdMagic) {
        result.status = GmdTextStatus::kNotGmd;
        return result;
    }
    if (!table.Has(kGmdVersionAt, 4)) return damaged("it ends inside its header");
    result.version = table.U32(kGmdVersionAt);
    const bool short_header = result.version == kGmdVersion10202;
    if (!short_header && !IsWritableGmdVersion(result.version)) {
        result.status = GmdTextStatus::kUnsupportedVersion;
        return result;
    }
    const std::size_t header_size = short_header ? kGmdShortHeaderSize : kGmdHeaderSize;
    // The whole header must be present before the language and count fields below are read.
    if (!table.Has(0, header_size)) {
        return damaged(Describe("its header needs %llu bytes but it has %llu", header_size, table.Size()));
    }
    const std::uint32_t language = table.U32(kGmdLanguageAt);
    // The short header has no variable count; with 0, Variables writes nothing and returns
    // header_size.
    const std::uint32_t variables = short_header ? 0 : table.U32(kGmdVariableCountAt);
    const std::uint32_t texts = table.U32(short_header ? kGmdShortTextCountAt : kGmdTextCountAt);

    TextWriter writer(table, simple, result.text);
    if (!simple) {
        result.text = "GMD\r\n";
        // An out-of-range language is only caught in the full form; simple mode never looks at it.
        if (language >= kGmdLanguageNames.size()) {
            result.text += "LANGUAGE=";
            result.status = GmdTextStatus::kBadLanguage;
            return result;
        }
        writer.Header(result.version, kGmdLanguageNames[language]);
    }

    std::string damage;
    std::size_t cursor = writer.Variables(header_size, variables, damage);
    if (cursor == 0) return damaged(std::move(damage));

    if (!short_header) {
        for (std::uint32_t i = 0; i < texts; ++i) {
            std::string_view text;
            if (!table.CString(cursor, text)) return damaged(Describe("text %llu has no end inside it", i));
            writer.Text(i, text);
            // The loop stops before cursor advances, and the check after the loop turns this into
            // damage.
            if (writer.TooLarge()) break;
            cursor += text.size() + 1;
        }
    } else {
        if (!table.HasItems(header_size, texts, 4)) {
            return damaged(Describe("its offset table of %llu texts runs past its end", texts));
        }
        // Counted in 64 bits so a huge count can't wrap; with 3 texts the block starts at
        // header_size + 12 + 4.
        const std::uint64_t block = header_size + std::uint64_t{texts} * 4 + 4;
        for (std::uint32_t i = 0; i < texts; ++i) {
            const std::uint32_t offset = table.U32(header_size + std::size_t{i} * 4);
            // Empty slots write no line, so the text numbers can have gaps.
            if (offset == kGmdNoText) continue;
            std::string_view text;
            // Offsets may point anywhere and to the same text many times, which is why the size
            // limit exists.
            if (!table.CString(block + offset, text)) {
                return damaged(Describe("text %llu lies outside it", i));
            }
            writer.Text(i, text);
            if (writer.TooLarge()) break;
        }
    }
    if (writer.TooLarge()) {
        return damaged(Describe("its texts would make a text of more than %llu bytes", writer.Limit()));
    }
    return result;
}
