/*
 * Implements the readers for the MOD and LOT side texts; nothing is kept between calls, and
 * ReadModTextLine carries its progress in the caller's position. NextLine, behind SameTextLines
 * and LongSideTextLine, splits at CR LF, LF or a lone CR and keeps empty lines, while
 * ReadModTextLine caps each line at kMaxSideTextLine and skips empty and blank-only ones. The
 * field helpers give either first words (SplitSideTextField) or whole trimmed halves.
 */
#include "arc_tool/converters/side_text.h"

#include <cstdarg>
#include <cstdio>

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/text_numbers.h"
#include "arc_tool/text_bytes.h"

std::string_view WithoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
    return text;
}

namespace {

// Takes the next line of text (without its line end: CR LF, LF or a lone CR) into line; false at
// the end of the text.
bool NextLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    // Without a line end, npos becomes the text size, so a last unended line is taken whole.
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    line = text.substr(0, end);
    std::size_t next = end;
    // Only a CR directly before an LF takes a second byte, so "a\n\nb" gives a, an empty line and
    // b.
    if (next < text.size() && text[next++] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
    return true;
}

}  // namespace

bool SameTextLines(std::string_view a, std::string_view b) {
    a = WithoutByteOrderMark(a);
    b = WithoutByteOrderMark(b);
    std::string_view line_a, line_b;
    while (true) {
        const bool more_a = NextLine(a, line_a), more_b = NextLine(b, line_b);
        // No empty line follows a final line end, so "a\r\n" equals "a".
        if (!more_a || !more_b) return more_a == more_b;
        if (line_a != line_b) return false;
    }
}

std::optional<std::string> LongSideTextLine(std::string_view text, const std::string& text_path,
                                            const char* kind) {
    std::string_view line;
    for (std::size_t number = 1; NextLine(text, line); ++number) {
        if (line.size() > kMaxSideTextLine) {
            return FormattedText(
                "Error: %s: line %u is longer than the %u characters that a line may hold. "
                "The %s stays as it was.\n",
                text_path.c_str(), static_cast<unsigned>(number), static_cast<unsigned>(kMaxSideTextLine),
                kind);
        }
    }
    return std::nullopt;
}

bool ReadModTextLine(std::string_view text, std::size_t& position, std::string& line) {
    line.clear();
    if (position >= text.size()) return false;
    // A 3000-character line at position 0 is cut at 2000; the rest comes on the next call.
    const std::size_t limit = std::min(text.size(), position + kMaxSideTextLine);
    std::size_t end = position;
    while (end < limit && text[end] != '\r' && text[end] != '\n') ++end;
    line.assign(text.substr(position, end - position));
    // The line ends that follow, and the lines of blanks and tabs alone among them, which an
    // editor's indenting leaves where the text had empty lines.
    for (std::size_t next = end; next < text.size(); ++next) {
        const char c = text[next];
        if (c == '\r' || c == '\n') {
            end = next + 1;
        } else if (c != ' ' && c != '\t') {
            break;
        } else if (next + 1 == text.size()) {
            end = text.size();
        }
    }
    position = end;
    return true;
}

namespace {

void CutAtBlankAndTab(std::string& text) {
    TrimLeadingBlanks(text);
    const std::size_t blank = text.find(' ');
    if (blank != std::string::npos) text.resize(blank);
    const std::size_t tab = text.find('\t');
    if (tab != std::string::npos) text.resize(tab);
}

}  // namespace

SideTextField SplitSideTextField(std::string line) {
    SideTextField field;
    // line keeps the key half after this, then is moved into the field.
    SplitKeyValue(line, field.value);
    field.key = std::move(line);
    CutAtBlankAndTab(field.key);
    CutAtBlankAndTab(field.value);
    return field;
}

std::string_view SideTextWholeKey(std::string_view line) {
    // Without "=", substr(0, npos) takes the whole line.
    return WithoutBlanksAround(line.substr(0, line.find('=')));
}

std::string_view SideTextWholeValue(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    return WithoutBlanksAround(line.substr(equals + 1));
}

std::uint32_t ParseSideTextWhole(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Clamping at each step keeps value from overflowing: "99999999999" gives 0xFFFFFFFF.
        if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    // Unsigned negation: "-1" gives 0xFFFFFFFF, and a clamped "-99999999999" gives 1.
    return negative ? 0u - bits : bits;
}

std::optional<std::uint32_t> SectionLineNumber(std::string_view line, std::string_view opening) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    // The length check demands at least one character between the opening and "]".
    if (line.size() < opening.size() + 2 || line.substr(0, opening.size()) != opening || line.back() != ']')
        return std::nullopt;
    const std::string_view digits = line.substr(opening.size(), line.size() - opening.size() - 1);
    std::uint64_t number = 0;
    // Blanks between the opening and "]" are refused here.
    if (digits.find_first_of(" \t") != std::string_view::npos ||
        ReadWholeNumber(digits, NumberBase::kDecimal, kBitsOf32, number) != NumberFault::kNone)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

bool HasSideTextVersion(std::string_view first_line) {
    // In "MOD (v1)" index 5 holds "v"; seven characters make index 6 safe to read.
    if (first_line.size() < 7 || first_line[5] != 'v') return false;
    const char digit = first_line[6];
    if (digit < '0' || digit > '9') return false;
    // Parsing stops at ")", so "v1)" gives 1; "v0" gives 0 and is refused.
    return ParseSideTextWhole(first_line.substr(6)) != 0;
}

bool CheckConverterPathLength(const std::string& path, std::size_t limit) {
    // The limit itself passes: 259 characters meet the default.
    if (path.size() <= limit) return true;
    LogMessage("Error: Path %s is longer than %i characters.\n", path.c_str(), static_cast<int>(limit));
    return false;
}
