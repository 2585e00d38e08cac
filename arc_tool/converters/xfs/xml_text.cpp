/*
 * Escapes texts for XML attribute values and reads XML back tag by tag with XmlTagReader. The
 * reader walks the text from position_ and hands out each element's name and attributes as views
 * into the text. Comments, declarations, a DOCTYPE and blank CDATA sections are skipped, closing
 * tags are reported by name, and any text between tags is refused. An attribute value is decoded
 * into the attribute's own buffer only when it holds a reference. Every failure records the line
 * and column in error_ and moves position_ to the end, so each later read returns false.
 */
#include "arc_tool/converters/xfs/xml_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "arc_tool/converters/formatted_text.h"

namespace {

// The classes of the bytes the tokenizer stops at, looked up rather than compared one by one.
constexpr unsigned char kSpace = 1;      // blank, tab and line breaks
constexpr unsigned char kNameEnd = 2;    // ends a tag or attribute name
constexpr unsigned char kValueMark = 4;  // "&" and "<", which an attribute value holds only rarely

// One lookup per byte answers all three questions: a tab maps to kSpace | kNameEnd = 3, "<" maps
// to kNameEnd | kValueMark = 6, and any byte not listed maps to 0.
constexpr std::array<unsigned char, 256> kCharClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (const unsigned char c : {' ', '\t', '\r', '\n'}) classes[c] = kSpace | kNameEnd;
    // A zero byte ends a name too, so that a name never holds one (see FailInTag).
    for (const unsigned char c : {'=', '/', '>', '<', '\0'}) classes[c] = kNameEnd;
    classes['<'] |= kValueMark;
    classes['&'] = kValueMark;
    return classes;
}();

bool IsXmlSpace(char c) {
    return (kCharClasses[static_cast<unsigned char>(c)] & kSpace) != 0;
}

// Ends a tag or attribute name.
bool EndsName(char c) {
    return (kCharClasses[static_cast<unsigned char>(c)] & kNameEnd) != 0;
}

// Where c next occurs in text from position on, or npos. The texts between the tags and the
// attribute values are mostly short: they are walked here before the library's search takes over.
std::size_t FindChar(std::string_view text, char c, std::size_t position) {
    // The first 32 bytes are compared here; only beyond them is the library's search called,
    // starting where this loop stopped.
    const std::size_t near_end = std::min(text.size(), position + 32);
    for (; position < near_end; ++position) {
        if (text[position] == c) return position;
    }
    return text.find(c, position);
}

// code is at most 0x10FFFF, as DecodeReference ensures; for example, 0xE9 gives 0xC0 | 3 = 0xC3
// and then 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes the character reference at text[0] ("&...;") into out and its length into length; when
// it is none, says why.
const char* DecodeReference(std::string_view text, std::string& out, std::size_t& length) {
    // text runs only to the end of the attribute value, so the ";" is sought there. More than 12
    // bytes before it is no reference, which still allows "&#x10FFFF;" with a few leading zeros.
    const std::size_t end = text.find(';');
    length = 1;
    // length stays 1 here, so the failure quotes only the "&".
    if (end == std::string_view::npos || end > 12) return "begins no reference (XML writes \"&\" as &amp;)";
    const std::string_view body = text.substr(1, end - 1);
    // From here on, length spans the whole reference, so every later failure quotes it whole and a
    // success skips past it.
    length = end + 1;
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, c] : kNamed) {
        if (body == entity) {
            out += c;
            return nullptr;
        }
    }
    if (body.empty() || body[0] != '#') {
        return "is no reference that XML knows (&amp;, &lt;, &gt;, &quot;, &apos; or a character number); "
               "entities are not read";
    }
    // Only a lowercase x marks a hexadecimal number: "&#X41;" fails at its X as no character
    // number.
    const bool hex = body.size() > 1 && body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return "is no character number";
    std::uint32_t code = 0;
    for (const char c : digits) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return "is no character number";
        }
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        // The bound is checked after each digit, so the number never exceeds 0x10FFFF x 16 + 15
        // and cannot overflow 32 bits.
        if (code > 0x10FFFF) return "is no character";
    }
    // A zero byte would end a text; the surrogates are halves of UTF-16 pairs, no characters.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return "is no character";
    AppendUtf8(out, code);
    return nullptr;
}

}  // namespace

// Tab, line feed and carriage return are written as character numbers because an XML reader
// normalizes those bytes to blanks in an attribute value; "'" is left as it is, which holds for
// values in double quotes.
void AppendXmlEscaped(std::string& out, std::string_view text) {
    // Most texts hold nothing to escape and are appended whole.
    if (text.find_first_of("&<>\"\t\n\r") == std::string_view::npos) {
        out += text;
        return;
    }
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
}

// Counts the line breaks before position, which is clamped to the text, so the first line is 1.
unsigned XmlTagReader::LineOf(std::size_t position) const {
    const std::string_view before = text_.substr(0, std::min(position, text_.size()));
    return 1 + static_cast<unsigned>(std::count(before.begin(), before.end(), '\n'));
}

// Works out line and column by walking the text up to position; the column counts bytes, not
// characters. Moving position_ to the end makes every following read find no tag.
bool XmlTagReader::Fail(std::size_t position, std::string_view what) {
    unsigned line = 1, column = 1;
    for (std::size_t i = 0; i < position && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    error_ = FormattedText("line %u, column %u: ", line, column);
    error_ += what;
    position_ = text_.size();
    return false;
}

// Returns where the next tag begins without consuming it. At the end of the text, or after blanks
// only, it returns npos with no error; anything else before the next "<" fails.
std::size_t XmlTagReader::FindNextTag() {
    std::size_t at = position_;
    while (at < text_.size() && IsXmlSpace(text_[at])) ++at;
    if (at < text_.size() && text_[at] == '<') return at;
    position_ = text_.size();
    if (at == text_.size()) return std::string_view::npos;
    // Text between tags is no value of the format: an edit written there would be lost.
    const std::string_view text = text_.substr(at, FindChar(text_, '<', at) - at);
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) {
        Fail(at + zero, "a zero byte stands between the tags, where XML allows only blanks and line breaks");
    } else {
        // Trailing blanks are trimmed before quoting, so the message shows the stray text without
        // the line break that ends it.
        const std::string stray = QuotedExcerpt(text.substr(0, text.find_last_not_of(" \t\r\n") + 1));
        Fail(at, FormattedText("\"%s\" stands between the tags, where only blanks and line breaks belong "
                               "(values are attributes)",
                               stray.c_str()));
    }
    return std::string_view::npos;
}

bool XmlTagReader::ReadNextXmlTag(XmlTag& tag) {
    // The tag's storage is kept for the next one.
    tag.name = {};
    tag.skip = false;
    tag.element = false;
    tag.empty = false;
    tag.closing = false;
    tag.attributes.clear();
    const std::size_t start = FindNextTag();
    if (start == std::string_view::npos) return false;
    tag.position = start;
    // A "<" at the very end reads as followed by a zero byte and goes to ReadElement, which fails
    // it as not closed.
    const char next = start + 1 < text_.size() ? text_[start + 1] : '\0';
    if (next == '!' || next == '?' || next == '/') return SkipMarkup(tag, start);
    return ReadElement(tag, start);
}

// Markup that holds no values: closing tags, comments, declarations, sections.
bool XmlTagReader::SkipMarkup(XmlTag& tag, std::size_t start) {
    tag.skip = true;
    const std::string_view rest = text_.substr(start);
    std::size_t end = std::string_view::npos;  // of the markup, past its last character
    // A closing tag's name runs to its first name-ending byte, and only blanks may follow it, so
    // "</a >" is read but "</a b>" fails at b.
    if (rest.substr(0, 2) == "</") {
        const std::size_t close = FindChar(text_, '>', start + 2);
        if (close == std::string_view::npos) return Fail(start, "the tag is not closed");
        std::size_t name_end = start + 2;
        while (name_end < close && !EndsName(text_[name_end])) ++name_end;
        tag.closing = true;
        tag.name = text_.substr(start + 2, name_end - start - 2);
        for (std::size_t i = name_end; i < close; ++i) {
            if (!IsXmlSpace(text_[i])) return FailInTag(i, "a closing tag holds more than its name");
        }
        position_ = close + 1;
        return true;
    }
    if (rest.substr(0, 9) == "<!DOCTYPE") {
        // It ends at the first ">" outside quotes, comments and its internal subset ("[...]").
        char quote = 0;
        int depth = 0;
        for (std::size_t at = start + 9; at < text_.size() && end == std::string_view::npos; ++at) {
            const char c = text_[at];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (text_.substr(at, 4) == "<!--") {
                const std::size_t comment_end = text_.find("-->", at + 4);
                if (comment_end == std::string_view::npos) break;
                at = comment_end + 2;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                --depth;
            } else if (c == '>' && depth <= 0) {
                end = at + 1;
            }
        }
    } else {
        // Order matters: comments and CDATA are tried before the general "<!", which would
        // otherwise end them at their first ">".
        static constexpr std::pair<std::string_view, std::string_view> kSkipped[] = {
            {"<!--", "-->"}, {"<?", "?>"}, {"<![CDATA[", "]]>"}, {"<!", ">"}};
        for (const auto& [opening, closing] : kSkipped) {
            if (rest.substr(0, opening.size()) != opening) continue;
            const std::size_t found = text_.find(closing, start + opening.size());
            if (found != std::string_view::npos) end = found + closing.size();
            // A CDATA section may hold blanks only; any other text fails, because values are
            // attributes.
            if (opening == "<![CDATA[" && found != std::string_view::npos &&
                text_.substr(start + opening.size(), found - start - opening.size())
                        .find_first_not_of(" \t\r\n") != std::string_view::npos) {
                return Fail(start,
                            "a CDATA section holds text, which no value holds (values are attributes)");
            }
            break;
        }
    }
    if (end == std::string_view::npos) return Fail(start, "the tag is not closed");
    // A zero byte anywhere in skipped markup fails too, not only in elements.
    const std::size_t zero = text_.substr(start, end - start).find('\0');
    if (zero != std::string_view::npos) return Fail(start + zero, "a zero byte stands inside the tag");
    position_ = end;
    return true;
}

// Passes over everything skipped, closing tags included.
bool XmlTagReader::ReadNextElement(XmlTag& tag) {
    while (ReadNextXmlTag(tag)) {
        if (!tag.skip) return true;
    }
    return false;
}

// Like ReadNextElement, but also returns closing tags.
bool XmlTagReader::ReadNextElementOrClosing(XmlTag& tag) {
    while (ReadNextXmlTag(tag)) {
        if (!tag.skip || tag.closing) return true;
    }
    return false;
}

// Reads the name and attributes up to ">" or "/>". A "/" not followed by ">" is taken as the start
// of an attribute name and fails as no name. No blank is needed between a closing quote and the
// next attribute.
bool XmlTagReader::ReadElement(XmlTag& tag, std::size_t start) {
    std::size_t at = start + 1;
    while (at < text_.size() && !EndsName(text_[at])) ++at;
    tag.name = text_.substr(start + 1, at - start - 1);
    tag.element = true;
    while (true) {
        while (at < text_.size() && IsXmlSpace(text_[at])) ++at;
        if (at >= text_.size()) return Fail(start, "the tag is not closed");
        if (text_[at] == '>') break;
        if (text_[at] == '/' && at + 1 < text_.size() && text_[at + 1] == '>') {
            ++at;
            tag.empty = true;
            break;
        }
        const std::size_t name_start = at;
        while (at < text_.size() && !EndsName(text_[at])) ++at;
        if (at == name_start) return FailInTag(at, "an attribute name is expected");
        XmlAttribute& attribute = tag.attributes.emplace_back();
        attribute.name = text_.substr(name_start, at - name_start);
        while (at < text_.size() && IsXmlSpace(text_[at])) ++at;
        if (at >= text_.size() || text_[at] != '=') {
            return FailInTag(at, "the attribute " + std::string(attribute.name) + " has no value");
        }
        ++at;
        while (at < text_.size() && IsXmlSpace(text_[at])) ++at;
        if (at >= text_.size() || (text_[at] != '"' && text_[at] != '\'')) {
            return FailInTag(at, "the value of the attribute " + std::string(attribute.name) + " is not quoted");
        }
        if (!ReadValue(at, text_[at], attribute)) return false;
    }
    // position_ moves past the ">", so the next read starts after this tag.
    position_ = at + 1;
    return true;
}

bool XmlTagReader::FailInTag(std::size_t position, std::string_view what) {
    // A zero byte ends a name (it would cut the name short, in messages too), so that a tag with
    // one fails where it stands; that is the failure named.
    const bool zero = position < text_.size() && text_[position] == '\0';
    return Fail(position, zero ? "a zero byte stands inside the tag" : what);
}

bool XmlTagReader::ReadValue(std::size_t& at, char quote, XmlAttribute& attribute) {
    const std::size_t open = at;
    // One walk finds the closing quote and tells whether the value holds a reference to decode
    // or a "<", which XML allows in no value.
    unsigned char classes = 0;
    std::size_t close = open + 1;
    const std::size_t near_end = std::min(text_.size(), close + 32);
    for (; close < near_end && text_[close] != quote; ++close)
        classes |= kCharClasses[static_cast<unsigned char>(text_[close])];
    if (close == near_end) {
        close = text_.find(quote, close);
        if (close == std::string_view::npos) return Fail(open, "an attribute value is not closed");
        classes |= kValueMark;
    }
    const std::string_view raw = text_.substr(open + 1, close - open - 1);
    // raw_value is a view into the text and is used as it is when decoded is false.
    attribute.raw_value = raw;
    attribute.decoded = false;
    at = close + 1;
    // A value whose closing quote lies within the first 32 bytes, with no "&" or "<", needs
    // nothing more.
    if ((classes & kValueMark) == 0) return true;
    if (const std::size_t less = raw.find('<'); less != std::string_view::npos) {
        return Fail(open + 1 + less, "an attribute value holds \"<\", which XML writes as &lt;");
    }
    // Only a "&" needs decoding; a long value with neither mark also ends here.
    attribute.decoded = raw.find('&') != std::string_view::npos;
    if (!attribute.decoded) return true;
    std::string& value = attribute.decoded_value;
    value.clear();
    for (std::size_t i = open + 1; i < close;) {
        if (text_[i] != '&') {
            value += text_[i++];
            continue;
        }
        std::size_t length = 1;
        const std::string_view reference = text_.substr(i, close - i);
        // A failure quotes the reference as far as its ";", or only the "&" when it has none.
        if (const char* why = DecodeReference(reference, value, length)) {
            return Fail(i,
                        FormattedText("\"%s\" %s", QuotedExcerpt(reference.substr(0, length)).c_str(), why));
        }
        i += length;
    }
    return true;
}
