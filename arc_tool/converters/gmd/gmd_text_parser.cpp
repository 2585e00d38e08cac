#include "arc_tool/converters/gmd/gmd_text_parser.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/gmd/gmd_format.h"
#include "arc_tool/converters/text_numbers.h"
#include "arc_tool/text_bytes.h"

namespace {

// The words that a LANGUAGE line's value is searched for, in this order, and the language each
// names; the first one found in the value decides.
struct LanguageWord {
    std::string_view word;
    std::uint32_t language;
};
constexpr LanguageWord kLanguageWords[] = {
    {"English", 1}, {"ENGLISH", 1}, {"english", 1}, {"Japanese", 0}, {"JAPANESE", 0}, {"japanese", 0},
    {"Spanish", 3}, {"SPANISH", 3}, {"spanish", 3}, {"Italian", 5},  {"ITALIAN", 5},  {"italian", 5},
    {"French", 2},  {"FRENCH", 2},  {"french", 2},  {"German", 4},   {"GERMAN", 4},   {"german", 4},
};

constexpr std::string_view kLineEnds{"\r\n\0", 3};
constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r") == std::string_view::npos;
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

// The language that the value names: the first of the words above found in it ("EnglishX" is
// English), or nothing.
std::optional<std::uint32_t> LanguageOfWord(std::string_view value) {
    for (const LanguageWord& row : kLanguageWords) {
        if (Contains(value, row.word)) return row.language;
    }
    return std::nullopt;
}

// Whether a key is "VAR" and the decimal digits of its number (without the blanks and tabs
// around it).
bool IsVariableKey(std::string_view key) {
    return key.size() > 3 && key.substr(0, 3) == "VAR" &&
           key.find_first_not_of("0123456789", 3) == std::string_view::npos;
}

// Whether a line outside the texts was meant for a variable: its key, without the blanks and tabs
// before it, starts with "VAR".
bool IsMeantForVariable(std::string_view content) {
    return WithoutBlanksAround(content).substr(0, 3) == "VAR";
}

// Whether anything other than CRs and blanks follows the first CR of a line's content: a value
// that ends there would lose it.
bool HoldsMoreAfterCarriageReturn(std::string_view content) {
    const std::size_t cr = content.find('\r');
    return cr != std::string_view::npos && content.find_first_not_of("\r \t", cr) != std::string_view::npos;
}

// One line of the text: everything up to and with its line feed.
struct TextLine {
    std::string_view whole;
    // The line without its line end, up to its first zero byte: a lone CR stays in it.
    std::string_view content;
    // "\r\n", "\n", or nothing for a last line without a line feed.
    std::string_view end;
};

TextLine SplitLine(std::string_view whole, bool may_hold_zero) {
    TextLine line{whole, whole, {}};
    if (!whole.empty() && whole.back() == '\n') {
        const std::size_t end_size = whole.size() >= 2 && whole[whole.size() - 2] == '\r' ? 2 : 1;
        line.content = whole.substr(0, whole.size() - end_size);
        line.end = whole.substr(whole.size() - end_size);
    }
    if (may_hold_zero) line.content = line.content.substr(0, line.content.find('\0'));
    return line;
}

// Where the "=" of a numbered text line is (see IsNumberedTextLine), or npos.
std::size_t NumberedTextEquals(std::string_view line) {
    constexpr std::string_view kKey = "TEXT";
    if (line.substr(0, kKey.size()) != kKey) return std::string_view::npos;
    std::size_t at = kKey.size();
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    return at - kKey.size() >= 4 && at < line.size() && line[at] == '=' ? at : std::string_view::npos;
}

// How many of the variable lines form the value list (see ParseGmdText).
template <typename Variable>
std::size_t ValueListSize(const std::vector<Variable>& lines) {
    const std::size_t half = lines.size() / 2;
    const auto same_number = [](const Variable& a, const Variable& b) { return a.number == b.number; };
    if (lines.size() % 2 == 0 && std::equal(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(half),
                                            lines.begin() + static_cast<std::ptrdiff_t>(half), same_number)) {
        return half;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].number <= lines[i - 1].number) return i;
    }
    return lines.size();
}

}  // namespace

bool IsNumberedTextLine(std::string_view line) {
    return NumberedTextEquals(line) != std::string_view::npos;
}

void GmdTextParser::Feed(std::string_view piece) {
    if (line_ends_ == LineEnds::kUnknown) {
        // The first line end decides: a lone CR, or anything else.
        undecided_.append(piece);
        const std::size_t end = undecided_.find_first_of("\r\n");
        if (end == std::string::npos || (undecided_[end] == '\r' && end + 1 == undecided_.size())) return;
        const bool lone_cr = undecided_[end] == '\r' && undecided_[end + 1] != '\n';
        line_ends_ = lone_cr ? LineEnds::kCarriageReturns : LineEnds::kLineFeeds;
        const std::string start = std::move(undecided_);
        undecided_.clear();
        Feed(start);
        return;
    }
    if (line_ends_ == LineEnds::kCarriageReturns) {
        FeedCarriageReturnLines(piece);
    } else {
        FeedLines(piece);
    }
}

void GmdTextParser::FeedCarriageReturnLines(std::string_view piece) {
    std::string lines;
    lines.reserve(piece.size() + piece.size() / 8);
    for (const char c : piece) {
        const bool lf_of_cr_lf = c == '\n' && after_cr_;
        after_cr_ = c == '\r';
        if (lf_of_cr_lf) continue;
        if (c == '\r' || c == '\n') {
            lines += "\r\n";
        } else {
            lines += c;
        }
    }
    FeedLines(lines);
}

void GmdTextParser::FeedLines(std::string_view piece) {
    // Zero bytes end a line's characters; most texts have none, so their lines need no search.
    const bool may_hold_zero = piece.find('\0') != std::string_view::npos || partial_line_holds_zero_;
    while (!piece.empty()) {
        const std::size_t line_feed = piece.find('\n');
        if (line_feed == std::string_view::npos) {
            partial_line_.append(piece);
            partial_line_holds_zero_ = may_hold_zero;
            return;
        }
        const std::string_view line = piece.substr(0, line_feed + 1);
        piece.remove_prefix(line_feed + 1);
        if (partial_line_.empty()) {
            Line(line, may_hold_zero);
        } else {
            partial_line_.append(line);
            Line(partial_line_, true);
            partial_line_.clear();
            partial_line_holds_zero_ = false;
        }
    }
}

void GmdTextParser::NoteUnreadLine(std::string_view content, std::string refusal) {
    if (unread_line_number_ != 0) return;
    NoteRefusedLine(line_number_, QuotedExcerpt(content), std::move(refusal));
}

void GmdTextParser::NoteRefusedLine(std::uint64_t number, std::string quoted, std::string refusal) {
    // The first line of the text that is refused is the one named.
    if (unread_line_number_ != 0 && unread_line_number_ <= number) return;
    unread_line_number_ = number;
    unread_line_ = std::move(quoted);
    refusal_ = std::move(refusal);
}

void GmdTextParser::CheckVariablePairs(std::size_t values) {
    const std::size_t names = variables_.size() - values;
    for (std::size_t i = 0; i < std::min(values, names); ++i) {
        const Variable& value = variables_[i];
        const Variable& name = variables_[values + i];
        if (name.number == value.number) continue;
        NoteRefusedLine(name.lineNumber, name.quoted,
                        FormattedText("the name lines must repeat the numbers of the value lines in their "
                                      "order, and the value line at its place is VAR%04u",
                                      static_cast<unsigned>(value.number)));
        return;
    }
    if (names < values) {
        const Variable& value = variables_[names];
        NoteRefusedLine(value.lineNumber, value.quoted,
                        "this variable has no name line, so the table would take the name of the next "
                        "variable or text for it");
    } else if (names > values) {
        const Variable& name = variables_[2 * values];
        NoteRefusedLine(name.lineNumber, name.quoted,
                        "no value line has this name's place, so the name would be lost");
    }
}

void GmdTextParser::PutText(std::string_view text) {
    texts_.Put(text);
    text_size_ += text.size();
}

void GmdTextParser::Line(std::string_view whole, bool may_hold_zero) {
    ++line_number_;
    const TextLine line = SplitLine(whole, may_hold_zero);
    if (may_hold_zero && whole.find('\0') != std::string_view::npos) {
        const std::string_view content = SplitLine(whole, false).content;
        NoteUnreadLine(content,
                       "it holds a zero byte, which would end its text or name there, so all after it "
                       "would be lost");
    }
    if (const std::size_t text_equals = NumberedTextEquals(line.whole);
        text_equals != std::string_view::npos) {
        // Such a key holds none of the words tested before "TEXT" below. Texts are numbered by
        // their place: a number out of order would put the text at another place than it says.
        const std::uint32_t number = LeadingDigits(line.whole.substr(4));
        if (number != text_count_) {
            NoteUnreadLine(line.content,
                           FormattedText("texts are numbered 0, 1, 2, ... in order, and this line's place "
                                         "is TEXT%04u",
                                         static_cast<unsigned>(text_count_)));
        }
        StartText(line.content.substr(text_equals + 1), line.end);
        return;
    }
    if (in_text_) {
        PutText(last_line_end_);
        PutText(line.content);
        last_line_end_ = line.end;
        return;
    }
    // Outside a text a line without "=" holds nothing of the table: the header line, empty lines.
    if (line.whole.find('=') == std::string_view::npos) {
        if (!Contains(line.content, "GMD") && !IsBlank(line.content)) NoteUnreadVariableOrLine(line.content);
        return;
    }
    // A CR before the "=" would end the key there, and the line would be read as another one.
    if (const std::size_t equals = line.content.find('=');
        equals != std::string_view::npos &&
        line.content.substr(0, equals).find('\r') != std::string_view::npos) {
        NoteUnreadLine(line.content,
                       "a carriage return stands before its \"=\", which would end its key there");
        return;
    }
    // The key ends at the first "="; values that are no text or name end at the first CR.
    const std::string_view cut = line.content.substr(0, line.content.find_first_of(kLineEnds));
    const std::size_t equals = cut.find('=');
    const std::string_view key = cut.substr(0, equals);
    // Blanks and tabs around a variable's key count for nothing; its name, after the "=", is taken
    // as it stands.
    const std::string_view variable_key = WithoutBlanksAround(key);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : cut.substr(equals + 1);
    // The value of a text or a name keeps a lone CR.
    const std::string_view whole_value =
        equals == std::string_view::npos ? std::string_view() : line.content.substr(equals + 1);

    // A value that is no text or name ends at a CR: what follows it would be lost.
    const bool value_cut = HoldsMoreAfterCarriageReturn(line.content);
    const auto note_cut = [&] {
        NoteUnreadLine(line.content, "its value ends at a carriage return, so all after it would be lost");
    };
    if (Contains(key, "LANGUAGE")) {
        language_seen_ = true;
        if (value_cut) note_cut();
        // A word that names no language gives English, which the converter says.
        const std::optional<std::uint32_t> language = LanguageOfWord(value);
        language_ = language.value_or(kGmdEnglish);
        if (!language) language_defaulted_ = true;
    } else if (Contains(key, "GMD")) {
        if (value_cut) note_cut();
    } else if (Contains(key, "VERSION")) {
        version_seen_ = true;
        if (value_cut) note_cut();
        std::uint64_t number = 0;
        const NumberFault fault = ReadWholeNumber(value, NumberBase::kDecimal, UnsignedRange(4), number);
        if (fault != NumberFault::kNone) {
            NoteUnreadLine(line.content, "its value " + NumberFaultText(fault, UnsignedRange(4)));
        } else {
            version_ = static_cast<std::uint32_t>(number);
            if (!IsWritableGmdVersion(version_)) version_supported_ = false;
        }
    } else if (Contains(key, "NUMVARS") || Contains(key, "NUMLINES") || Contains(key, "VARSSIZE") ||
               Contains(key, "TEXTSIZE")) {
        // Counts and sizes are worked out anew; what follows a CR in their line would be lost.
        if (value_cut) note_cut();
    } else if (IsVariableKey(variable_key)) {
        variables_.push_back({LeadingDigits(variable_key.substr(3)), std::string(value), value_cut,
                              std::string(whole_value), line_number_, QuotedExcerpt(line.content)});
    } else if (Contains(key, "TEXT")) {
        NoteUnreadLine(line.content, "a text line needs its number (TEXT0000=, TEXT0001=, ...)");
        StartText(whole_value, line.end);
    } else {
        NoteUnreadVariableOrLine(line.content);
    }
}

void GmdTextParser::NoteUnreadVariableOrLine(std::string_view content) {
    // The variable lines around one that is not read no longer pair up; that is this line's doing,
    // and it is the one named.
    if (IsMeantForVariable(content)) variable_line_unread_ = true;
    NoteUnreadLine(content);
}

void GmdTextParser::StartText(std::string_view first_line, std::string_view line_end) {
    // Each text ends in a zero byte, which is written once the next text begins.
    if (text_count_ != 0) PutText(std::string_view("\0", 1));
    ++text_count_;
    PutText(first_line);
    in_text_ = true;
    last_line_end_ = line_end;
}

GmdParseResult GmdTextParser::Finish() {
    if (line_ends_ == LineEnds::kUnknown) {
        // A text of one line, or one whose first line end is its last byte, a CR.
        line_ends_ = LineEnds::kLineFeeds;
        const std::string start = std::move(undecided_);
        undecided_.clear();
        FeedLines(start);
    }
    if (!partial_line_.empty()) {
        Line(partial_line_, true);
        partial_line_.clear();
    }
    if (text_count_ != 0) PutText(std::string_view("\0", 1));
    GmdParseResult result;
    result.languageDefaulted = language_defaulted_;
    if (!version_seen_) {
        result.status = GmdParseStatus::kNoVersion;
        return result;
    }
    if (!version_supported_) {
        result.status = GmdParseStatus::kUnsupportedVersion;
        return result;
    }
    const std::size_t values = ValueListSize(variables_);
    // Each value is a u32, as "%u" writes it (a negative number counts down from 2^32).
    std::vector<std::uint32_t> value_bits(values);
    // With a variable line left unread, the others are not checked: which of them are values and
    // which names is no longer known, and the unread line is what is wrong.
    for (std::size_t i = 0; i < values && !variable_line_unread_; ++i) {
        if (variables_[i].valueCut) {
            NoteRefusedLine(variables_[i].lineNumber, variables_[i].quoted,
                            "its value ends at a carriage return, so all after it would be lost");
            break;
        }
        std::uint64_t bits = 0;
        const NumberFault fault = ReadWholeNumber(variables_[i].value, NumberBase::kDecimal, kBitsOf32, bits);
        if (fault != NumberFault::kNone) {
            NoteRefusedLine(variables_[i].lineNumber, variables_[i].quoted,
                            "its value " + NumberFaultText(fault, kBitsOf32));
            break;
        }
        value_bits[i] = static_cast<std::uint32_t>(bits);
    }
    if (!variable_line_unread_) CheckVariablePairs(values);
    if (unread_line_number_ != 0) {
        result.status = refusal_.empty() ? GmdParseStatus::kUnreadLine : GmdParseStatus::kRefusedLine;
        result.unreadLine = unread_line_;
        result.unreadLineNumber = unread_line_number_;
        result.refusal = refusal_;
        return result;
    }
    if (!language_seen_) {
        result.status = GmdParseStatus::kNoLanguage;
        return result;
    }
    std::size_t names_size = 0;
    for (std::size_t i = values; i < variables_.size(); ++i) names_size += variables_[i].name.size() + 1;
    std::vector<std::uint8_t>& block = result.variables;
    block.resize(values * kGmdPairSize);
    for (std::size_t i = 0; i < values; ++i) {
        byte_order::Store32(&block[i * kGmdPairSize], variables_[i].number, big_);
        byte_order::Store32(&block[i * kGmdPairSize + 4], value_bits[i], big_);
    }
    block.reserve(block.size() + names_size);
    for (std::size_t i = values; i < variables_.size(); ++i) {
        block.insert(block.end(), variables_[i].name.begin(), variables_[i].name.end());
        block.push_back(0);
    }

    std::uint8_t* header = result.header.data();
    const auto store = [header, this](std::size_t at, std::uint32_t field) {
        byte_order::Store32(header + at, field, big_);
    };
    store(0, kGmdMagic);
    store(kGmdVersionAt, version_);
    store(kGmdLanguageAt, language_);
    store(kGmdVariableCountAt, static_cast<std::uint32_t>(values));
    store(kGmdTextCountAt, text_count_);
    store(kGmdNameBlockSizeAt, static_cast<std::uint32_t>(names_size));
    store(kGmdTextBlockSizeAt, static_cast<std::uint32_t>(text_size_));
    store(kGmdTableNameLengthAt, static_cast<std::uint32_t>(kGmdTableName.size() - 1));
    std::copy(kGmdTableName.begin(), kGmdTableName.end(), header + kGmdTableNameAt);
    return result;
}

GmdParseResult ParseGmdText(std::string_view text, bool big_endian) {
    std::vector<std::uint8_t> texts;
    GmdTextStream stream(
        [&texts](std::string_view piece) { texts.insert(texts.end(), piece.begin(), piece.end()); });
    GmdTextParser parser(big_endian, stream);
    parser.Feed(text);
    GmdParseResult result = parser.Finish();
    stream.Flush();
    if (result.status == GmdParseStatus::kBuilt) result.texts = std::move(texts);
    return result;
}
