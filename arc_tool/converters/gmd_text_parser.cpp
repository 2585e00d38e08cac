#include "arc_tool/converters/gmd_text_parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/gmd_format.h"

namespace {

struct LanguageWords {
    std::array<std::string_view, 3> words;
    std::uint32_t language;
};
// Searched in this order; the first word found in the value decides.
constexpr std::array<LanguageWords, 6> kLanguageWords{{
    {{"English", "ENGLISH", "english"}, 1},
    {{"Japanese", "JAPANESE", "japanese"}, 0},
    {{"Spanish", "SPANISH", "spanish"}, 3},
    {{"Italian", "ITALIAN", "italian"}, 5},
    {{"French", "FRENCH", "french"}, 2},
    {{"German", "GERMAN", "german"}, 4},
}};

constexpr std::string_view kLineEnds{"\r\n\0", 3};
constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Decimal digits at the start of text; a value beyond 32 bits stays at the largest one.
std::uint32_t LeadingDigits(std::string_view text) {
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kMaxU32);
    }
    return static_cast<std::uint32_t>(value);
}

// An unsigned decimal value as a "%u" conversion reads it: leading white space, an optional sign
// (a minus counts down from 2^32), digits.
std::uint32_t ParseUnsigned(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::uint32_t value = LeadingDigits(text.substr(at));
    return negative ? 0u - value : value;
}

std::uint32_t LanguageFromWord(std::string_view value, bool& unknown) {
    for (const LanguageWords& row : kLanguageWords) {
        for (std::string_view word : row.words) {
            if (Contains(value, word)) return row.language;
        }
    }
    unknown = true;
    return kGmdEnglish;
}

// One line of the text: everything up to and with its line feed.
struct TextLine {
    std::string_view whole;
    // The line without its line end, up to its first zero byte: a lone CR stays in it.
    std::string_view content;
    // "\r\n", "\n", or nothing for a last line without a line feed.
    std::string_view end;
};

TextLine SplitLine(std::string_view whole) {
    TextLine line{whole, whole, {}};
    if (!whole.empty() && whole.back() == '\n') {
        const std::size_t end_size = whole.size() >= 2 && whole[whole.size() - 2] == '\r' ? 2 : 1;
        line.content = whole.substr(0, whole.size() - end_size);
        line.end = whole.substr(whole.size() - end_size);
    }
    line.content = line.content.substr(0, line.content.find('\0'));
    return line;
}

// A variable line: its number, its value as a number reads it (up to the first CR), and its value
// as a name (the whole line).
struct VariableLine {
    std::uint32_t number;
    std::string_view value;
    std::string_view name;
};

// How many of the variable lines form the value list (see ParseGmdText).
std::size_t ValueListSize(const std::vector<VariableLine>& lines) {
    const std::size_t half = lines.size() / 2;
    const bool writer_split = lines.size() % 2 == 0 &&
                              std::equal(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(half),
                                         lines.begin() + static_cast<std::ptrdiff_t>(half),
                                         [](const VariableLine& a, const VariableLine& b) { return a.number == b.number; });
    if (writer_split) return half;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].number <= lines[i - 1].number) return i;
    }
    return lines.size();
}

class TableBuilder {
  public:
    TableBuilder(bool big_endian, std::size_t text_size) : big_(big_endian) {
        // A table's texts never take more bytes than their lines in the text.
        texts_.reserve(text_size);
    }

    void Variable(const VariableLine& line) { variables_.push_back(line); }
    void Text(std::string_view text) {
        ++text_count_;
        Append(text);
    }
    // The last text goes on after the line end that ended its last line.
    void ContinueText(std::string_view line_end, std::string_view more) {
        texts_.pop_back();
        Append(line_end, more);
    }

    void Finish(std::uint32_t version, std::uint32_t language, GmdParseResult& result) {
        const std::size_t values = ValueListSize(variables_);
        std::size_t names_size = 0;
        for (std::size_t i = values; i < variables_.size(); ++i) names_size += variables_[i].name.size() + 1;
        std::vector<std::uint8_t>& block = result.variables;
        block.resize(values * kGmdPairSize);
        for (std::size_t i = 0; i < values; ++i) {
            byte_order::Store32(&block[i * kGmdPairSize], variables_[i].number, big_);
            byte_order::Store32(&block[i * kGmdPairSize + 4], ParseUnsigned(variables_[i].value), big_);
        }
        block.reserve(block.size() + names_size);
        for (std::size_t i = values; i < variables_.size(); ++i) {
            block.insert(block.end(), variables_[i].name.begin(), variables_[i].name.end());
            block.push_back(0);
        }

        std::uint8_t* header = result.header.data();
        Store(header, 0, kGmdMagic);
        Store(header, kGmdVersionAt, version);
        Store(header, kGmdLanguageAt, language);
        Store(header, kGmdVariableCountAt, static_cast<std::uint32_t>(values));
        Store(header, kGmdTextCountAt, text_count_);
        Store(header, kGmdNameBlockSizeAt, static_cast<std::uint32_t>(names_size));
        Store(header, kGmdTextBlockSizeAt, static_cast<std::uint32_t>(texts_.size()));
        Store(header, kGmdTableNameLengthAt, static_cast<std::uint32_t>(kGmdTableName.size() - 1));
        std::copy(kGmdTableName.begin(), kGmdTableName.end(), header + kGmdTableNameAt);
        result.texts = std::move(texts_);
    }

  private:
    void Append(std::string_view text, std::string_view more = {}) {
        texts_.insert(texts_.end(), text.begin(), text.end());
        texts_.insert(texts_.end(), more.begin(), more.end());
        texts_.push_back(0);
    }
    void Store(std::uint8_t* header, std::size_t at, std::uint32_t value) {
        byte_order::Store32(header + at, value, big_);
    }

    bool big_;
    std::vector<VariableLine> variables_;
    std::vector<std::uint8_t> texts_;
    std::uint32_t text_count_ = 0;
};

}  // namespace

bool IsNumberedTextLine(std::string_view line) {
    constexpr std::string_view kKey = "TEXT";
    if (line.substr(0, kKey.size()) != kKey) return false;
    std::size_t at = kKey.size();
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    return at - kKey.size() >= 4 && at < line.size() && line[at] == '=';
}

GmdParseResult ParseGmdText(std::string_view text, bool big_endian) {
    GmdParseResult result;
    TableBuilder table(big_endian, text.size());
    std::uint32_t language = 0, version = 0;
    bool version_seen = false, version_supported = true;
    bool in_text = false;  // the last line was part of a text
    std::string_view last_line_end;

    std::size_t next = 0;
    while (next < text.size()) {
        const std::size_t line_feed = text.find('\n', next);
        const std::size_t length =
            line_feed == std::string_view::npos ? text.size() - next : line_feed + 1 - next;
        const TextLine line = SplitLine(text.substr(next, length));
        next += length;

        const bool numbered_text = IsNumberedTextLine(line.whole);
        if (in_text && !numbered_text) {
            table.ContinueText(last_line_end, line.content);
            last_line_end = line.end;
            continue;
        }
        if (!in_text && line.whole.find('=') == std::string_view::npos) continue;
        in_text = false;
        // The key ends at the first "="; values that are no text or name end at the first CR.
        const std::string_view cut = line.content.substr(0, line.content.find_first_of(kLineEnds));
        const std::size_t equals = cut.find('=');
        const std::string_view key = cut.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : cut.substr(equals + 1);
        // The value of a text or a name keeps a lone CR.
        const std::string_view whole_value =
            equals == std::string_view::npos ? std::string_view() : line.content.substr(equals + 1);

        if (numbered_text) {
            // Such a key holds none of the words tested before "TEXT" below.
            table.Text(whole_value);
            in_text = true;
            last_line_end = line.end;
        } else if (Contains(key, "LANGUAGE")) {
            language = LanguageFromWord(value, result.unknownLanguage);
        } else if (Contains(key, "GMD")) {
        } else if (Contains(key, "VERSION")) {
            version = ParseUnsigned(value);
            version_seen = true;
            if (!IsWritableGmdVersion(version)) version_supported = false;
        } else if (Contains(key, "NUMVARS") || Contains(key, "NUMLINES") || Contains(key, "VARSSIZE") ||
                   Contains(key, "TEXTSIZE")) {
        } else if (const std::size_t var = key.find("VAR"); var != std::string_view::npos) {
            table.Variable({LeadingDigits(key.substr(var + 3)), value, whole_value});
        } else if (Contains(key, "TEXT")) {
            table.Text(whole_value);
            in_text = true;
            last_line_end = line.end;
        }
    }

    if (!version_seen) {
        result.status = GmdParseStatus::kNoVersion;
    } else if (!version_supported) {
        result.status = GmdParseStatus::kUnsupportedVersion;
    } else {
        table.Finish(version, language, result);
    }
    return result;
}
