// Any bytes as a GMD message table (both byte orders, full and simple text) and as the text that
// is turned back into a table; the full text of a table that it carries whole must give back the
// table's counts, variables and texts byte for byte. A text that the parser turns into a table
// gives one that the reader takes without a fault (the read-back before a table is replaced),
// whose own text gives it back and says what the text said (text_forms.h): the language (English
// for a word that names none), the version, the variable lines and the texts in their order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/converters/gmd/gmd_format.h"
#include "arc_tool/converters/gmd/gmd_reader.h"
#include "arc_tool/converters/gmd/gmd_text_parser.h"
#include "fuzz/text_forms.h"

namespace {

using namespace text_forms;

// A GMD text as its lines say it.
struct GmdForm {
    std::string language;
    std::string_view version;
    std::vector<std::pair<std::uint64_t, std::string_view>> variables;  // number and value or name
    std::vector<std::string> texts;
    std::vector<std::string_view> textNumbers;
};

// Whether the lines of a text end in CRs: its first line end is a lone CR.
bool LinesEndInCrs(std::string_view text) {
    const std::size_t first_end = text.find_first_of("\r\n");
    return first_end != std::string_view::npos && text[first_end] == '\r' && first_end + 1 < text.size() &&
           text[first_end + 1] != '\n';
}

// The text without the line end after its last line, which belongs to the file: a LF or CR LF,
// or in a text whose lines end in CRs also a CR.
std::string_view WithoutLastLineEnd(std::string_view text) {
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") return text.substr(0, text.size() - 2);
    if (!text.empty() && (text.back() == '\n' || (LinesEndInCrs(text) && text.back() == '\r')))
        return text.substr(0, text.size() - 1);
    return text;
}

// The lines of a text: ended by CR LF or LF, and in a text whose lines end in CRs also by a CR.
// A lone CR elsewhere is part of its line.
std::vector<std::string_view> GmdLines(std::string_view text) {
    const bool crs = LinesEndInCrs(text);
    std::vector<std::string_view> lines;
    while (true) {
        std::size_t end = crs ? text.find_first_of("\r\n") : text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);
            return lines;
        }
        std::size_t next = end + 1;
        if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        if (!crs && end > 0 && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(next);
    }
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// The language a LANGUAGE value names, in small letters: the first name found in it, in the order
// below, written capitalised, in capitals or in small letters; English when it holds none.
std::string NamedLanguage(std::string_view value) {
    for (const std::string_view name : {"English", "Japanese", "Spanish", "Italian", "French", "German"}) {
        for (const std::string& form : {std::string(name), Upper(name), Lower(name)}) {
            if (value.find(form) != std::string_view::npos) return Lower(name);
        }
    }
    return "english";
}

// The number of a "TEXT" line with at least four digits before its "=", or npos.
std::size_t TextNumberEnd(std::string_view line) {
    if (line.substr(0, 4) != "TEXT") return std::string_view::npos;
    std::size_t at = 4;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    return at >= 8 && at < line.size() && line[at] == '=' ? at : std::string_view::npos;
}

GmdForm ReadForm(std::string_view text) {
    GmdForm form;
    bool in_text = false;
    for (const std::string_view line : GmdLines(WithoutLastLineEnd(text))) {
        if (const std::size_t number_end = TextNumberEnd(line); number_end != std::string_view::npos) {
            form.textNumbers.push_back(line.substr(4, number_end - 4));
            form.texts.emplace_back(line.substr(number_end + 1));
            in_text = true;
        } else if (in_text) {
            form.texts.back().append("\n").append(line);
        } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
            const std::string_view key = line.substr(0, equals), whole_value = line.substr(equals + 1);
            // A value that is no name ends at a CR, which blanks and CRs alone may follow.
            const std::string_view value = whole_value.substr(0, whole_value.find('\r'));
            if (key.find("LANGUAGE") != std::string_view::npos) {
                form.language = NamedLanguage(value);
            } else if (key.find("GMD") != std::string_view::npos) {
            } else if (key.find("VERSION") != std::string_view::npos) {
                form.version = value;
            } else if (const std::string_view variable = Trimmed(key);
                       variable.substr(0, 3) == "VAR" &&
                       variable.find_first_not_of("0123456789", 3) == std::string_view::npos) {
                // Blanks and tabs around a variable's key count for nothing; its name is all
                // after the "=".
                form.variables.emplace_back(
                    std::strtoull(std::string(variable.substr(3)).c_str(), nullptr, 10), whole_value);
            }
        }
    }
    return form;
}

void CheckSays(std::string_view given_text, std::string_view written_text) {
    const GmdForm given = ReadForm(WithoutMark(given_text)), written = ReadForm(written_text);
    if (given.language != written.language || !SameBits(given.version, written.version, 32)) Differs();
    if (given.texts != written.texts) Differs();
    for (std::size_t i = 0; i < given.textNumbers.size(); ++i) {
        if (!SameBits(given.textNumbers[i], std::to_string(i), 32)) Differs();
    }
    // The value lines first, then the name lines, each with its variable's number.
    if (given.variables.size() != written.variables.size()) Differs();
    const std::size_t values = written.variables.size() / 2;
    for (std::size_t i = 0; i < given.variables.size(); ++i) {
        const auto &g = given.variables[i], &w = written.variables[i];
        if (g.first != w.first) Differs();
        const auto number = [](std::string_view line) { return line.substr(0, line.find('\r')); };
        if (i < values ? !SameBits(number(g.second), number(w.second), 32) : g.second != w.second) Differs();
    }
}

void CheckRoundTrip(std::span<const std::uint8_t> table, const GmdParseResult& rebuilt) {
    if (rebuilt.status != GmdParseStatus::kBuilt) std::abort();
    for (const std::size_t field :
         {std::size_t{0}, kGmdVersionAt, kGmdLanguageAt, kGmdVariableCountAt, kGmdTextCountAt}) {
        if (!std::equal(table.begin() + static_cast<std::ptrdiff_t>(field),
                        table.begin() + static_cast<std::ptrdiff_t>(field + 4),
                        rebuilt.header.begin() + field)) {
            std::abort();
        }
    }
    const std::span<const std::uint8_t> body = table.subspan(kGmdHeaderSize);
    const std::size_t variables = rebuilt.variables.size();
    if (body.size() < variables + rebuilt.texts.size() ||
        !std::equal(rebuilt.variables.begin(), rebuilt.variables.end(), body.begin()) ||
        !std::equal(rebuilt.texts.begin(), rebuilt.texts.end(),
                    body.begin() + static_cast<std::ptrdiff_t>(variables))) {
        std::abort();
    }
}

std::vector<std::uint8_t> Whole(const GmdParseResult& result) {
    std::vector<std::uint8_t> table;
    for (const std::span<const std::uint8_t> part : result.Parts())
        table.insert(table.end(), part.begin(), part.end());
    return table;
}

void CheckReadsBack(std::string_view text, bool big) {
    const GmdParseResult parsed = ParseGmdText(text, big);
    if (parsed.status != GmdParseStatus::kBuilt) return;
    const std::vector<std::uint8_t> table = Whole(parsed);
    if (GmdReadBackFault(table, big)) std::abort();
    const GmdTextResult again = GmdTableToText(table, big, false);
    if (again.status != GmdTextStatus::kWritten || Whole(ParseGmdText(again.text, big)) != table)
        std::abort();
    CheckSays(text, again.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const bool big : {false, true}) {
        for (const bool simple : {false, true}) {
            const GmdTextResult text = GmdTableToText(bytes, big, simple);
            if (text.status != GmdTextStatus::kWritten) continue;
            const GmdParseResult rebuilt = ParseGmdText(text.text, big);
            if (!simple && IsWritableGmdVersion(text.version) && text.warnings.empty()) {
                CheckRoundTrip(bytes, rebuilt);
            }
        }
        CheckReadsBack(std::string_view(reinterpret_cast<const char*>(data), size), big);
    }
    return 0;
}
