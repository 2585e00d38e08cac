#include "arc_tool/converters/gmd_text_parser.h"

#include <array>
#include <cctype>
#include <limits>
#include <optional>
#include <string>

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

std::string_view CutAtLineEnd(std::string_view line) {
    return line.substr(0, line.find_first_of(kLineEnds));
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

class TableBuilder {
  public:
    explicit TableBuilder(bool big_endian) : big_(big_endian), gmd_(kGmdHeaderSize, 0) {}

    void Pair(std::uint32_t number, std::uint32_t value) {
        ++variables_;
        Put32(number);
        Put32(value);
    }
    void Name(std::string_view name) {
        Append(name);
        names_size_ += name.size() + 1;
    }
    void Text(std::string_view text) {
        ++texts_;
        Append(text);
    }
    // The last text goes on after a CR LF: its ending zero byte makes room for them.
    void ContinueText(std::string_view more) {
        gmd_.back() = '\r';
        gmd_.push_back('\n');
        Append(more);
    }
    std::uint32_t Variables() const { return variables_; }

    std::vector<std::uint8_t> Finish(std::uint32_t version, std::uint32_t language) {
        const std::size_t text_size = gmd_.size() - kGmdHeaderSize - variables_ * kGmdPairSize - names_size_;
        Store(0, kGmdMagic);
        Store(kGmdVersionAt, version);
        Store(kGmdLanguageAt, language);
        Store(kGmdVariableCountAt, variables_);
        Store(kGmdTextCountAt, texts_);
        Store(kGmdNameBlockSizeAt, static_cast<std::uint32_t>(names_size_));
        Store(kGmdTextBlockSizeAt, static_cast<std::uint32_t>(text_size));
        Store(kGmdTableNameLengthAt, static_cast<std::uint32_t>(kGmdTableName.size() - 1));
        std::copy(kGmdTableName.begin(), kGmdTableName.end(), gmd_.begin() + kGmdTableNameAt);
        return std::move(gmd_);
    }

  private:
    void Append(std::string_view text) {
        gmd_.insert(gmd_.end(), text.begin(), text.end());
        gmd_.push_back(0);
    }
    void Put32(std::uint32_t value) {
        gmd_.resize(gmd_.size() + 4);
        byte_order::Store32(gmd_.data() + gmd_.size() - 4, value, big_);
    }
    void Store(std::size_t at, std::uint32_t value) { byte_order::Store32(gmd_.data() + at, value, big_); }

    bool big_;
    std::vector<std::uint8_t> gmd_;
    std::uint32_t variables_ = 0;
    std::uint32_t texts_ = 0;
    std::size_t names_size_ = 0;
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
    TableBuilder table(big_endian);
    std::uint32_t language = 0, version = 0;
    bool version_seen = false, version_supported = true;
    bool in_text = false;    // the last line was part of a text
    int variable_phase = 0;  // 1: values, 2: names
    std::optional<std::uint32_t> previous_number;

    std::size_t next = 0;
    while (next < text.size()) {
        const std::size_t line_end = text.find('\n', next);
        const std::size_t length =
            line_end == std::string_view::npos ? text.size() - next : line_end + 1 - next;
        std::string_view line = text.substr(next, length);
        next += length;

        if (in_text && !IsNumberedTextLine(line)) {
            table.ContinueText(CutAtLineEnd(line));
            continue;
        }
        if (!in_text && line.find('=') == std::string_view::npos) continue;
        in_text = false;
        line = CutAtLineEnd(line);
        const std::size_t equals = line.find('=');
        const std::string_view key = line.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);

        if (Contains(key, "LANGUAGE")) {
            language = LanguageFromWord(value, result.unknownLanguage);
        } else if (Contains(key, "GMD")) {
        } else if (Contains(key, "VERSION")) {
            version = ParseUnsigned(value);
            version_seen = true;
            if (!IsWritableGmdVersion(version)) version_supported = false;
        } else if (Contains(key, "NUMVARS") || Contains(key, "NUMLINES") || Contains(key, "VARSSIZE") ||
                   Contains(key, "TEXTSIZE")) {
        } else if (const std::size_t var = key.find("VAR"); var != std::string_view::npos) {
            const std::uint32_t number = LeadingDigits(key.substr(var + 3));
            if (variable_phase < 2) {
                if (!previous_number || number <= *previous_number) ++variable_phase;
                previous_number = number;
            }
            if (variable_phase == 1) {
                table.Pair(number, ParseUnsigned(value));
            } else {
                table.Name(value);
            }
        } else if (Contains(key, "TEXT")) {
            table.Text(value);
            in_text = true;
        }
    }

    if (!version_seen) {
        result.status = GmdParseStatus::kNoVersion;
    } else if (!version_supported) {
        result.status = GmdParseStatus::kUnsupportedVersion;
    } else {
        result.gmd = table.Finish(version, language);
    }
    return result;
}
