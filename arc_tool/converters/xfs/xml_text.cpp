#include "arc_tool/converters/xfs/xml_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "arc_tool/converters/formatted_text.h"

namespace {

// The classes of the bytes the tokenizer stops at, looked up rather than compared one by one.
constexpr unsigned char kSpace = 1;    // blank, tab and line breaks
constexpr unsigned char kNameEnd = 2;  // ends a tag or attribute name

constexpr std::array<unsigned char, 256> kCharClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (const unsigned char c : {' ', '\t', '\r', '\n'}) classes[c] = kSpace | kNameEnd;
    for (const unsigned char c : {'=', '/', '>', '<'}) classes[c] = kNameEnd;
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
    const std::size_t near_end = std::min(text.size(), position + 32);
    for (; position < near_end; ++position) {
        if (text[position] == c) return position;
    }
    return text.find(c, position);
}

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

// Decodes the character reference at text[0] ("&...;") into out; false when it is none, and the
// "&" then stands for itself.
bool DecodeReference(std::string_view text, std::string& out, std::size_t& length) {
    const std::size_t end = text.find(';');
    if (end == std::string_view::npos || end > 12) return false;
    const std::string_view body = text.substr(1, end - 1);
    length = end + 1;
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, c] : kNamed) {
        if (body == entity) {
            out += c;
            return true;
        }
    }
    if (body.size() < 2 || body[0] != '#') return false;
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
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
            return false;
        }
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (code > 0x10FFFF) return false;
    }
    if (code == 0) return false;
    AppendUtf8(out, code);
    return true;
}

}  // namespace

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

bool XmlTagReader::ReadNextXmlTag(XmlTag& tag) {
    // The tag's storage is kept for the next one.
    tag.name = {};
    tag.skip = false;
    tag.element = false;
    tag.empty = false;
    tag.closing = false;
    tag.attributes.clear();
    const std::size_t start = FindChar(text_, '<', position_);
    if (start == std::string_view::npos) {
        position_ = text_.size();
        return false;
    }
    const std::string_view rest = text_.substr(start);
    if (rest.size() > 1 && rest[1] != '!' && rest[1] != '?' && rest[1] != '/') return ReadElement(tag, start);
    // Markup that holds no values: comments, declarations, sections and closing tags.
    static constexpr std::pair<std::string_view, std::string_view> kSkipped[] = {
        {"<!--", "-->"}, {"<?", "?>"}, {"<![CDATA[", "]]>"}, {"</", ">"}, {"<!", ">"}};
    for (const auto& [opening, closing] : kSkipped) {
        if (rest.substr(0, opening.size()) != opening) continue;
        const std::size_t end = text_.find(closing, start + opening.size());
        if (end == std::string_view::npos) return Fail(start, "the tag is not closed");
        position_ = end + closing.size();
        tag.skip = true;
        if (opening == "</") {
            tag.closing = true;
            std::size_t name_end = start + opening.size();
            while (name_end < end && !EndsName(text_[name_end])) ++name_end;
            tag.name = text_.substr(start + opening.size(), name_end - start - opening.size());
        }
        return true;
    }
    return ReadElement(tag, start);
}

bool XmlTagReader::ReadNextElement(XmlTag& tag) {
    while (ReadNextXmlTag(tag)) {
        if (!tag.skip) return true;
    }
    return false;
}

bool XmlTagReader::ReadNextElementOrClosing(XmlTag& tag) {
    while (ReadNextXmlTag(tag)) {
        if (!tag.skip || tag.closing) return true;
    }
    return false;
}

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
        if (at == name_start) return Fail(at, "an attribute name is expected");
        XmlAttribute& attribute = tag.attributes.emplace_back();
        attribute.name = text_.substr(name_start, at - name_start);
        while (at < text_.size() && IsXmlSpace(text_[at])) ++at;
        if (at >= text_.size() || text_[at] != '=') {
            return Fail(at, "the attribute " + std::string(attribute.name) + " has no value");
        }
        ++at;
        while (at < text_.size() && IsXmlSpace(text_[at])) ++at;
        if (at >= text_.size() || (text_[at] != '"' && text_[at] != '\'')) {
            return Fail(at, "the value of the attribute " + std::string(attribute.name) + " is not quoted");
        }
        if (!ReadValue(at, text_[at], attribute)) return false;
    }
    position_ = at + 1;
    return true;
}

bool XmlTagReader::ReadValue(std::size_t& at, char quote, XmlAttribute& attribute) {
    const std::size_t open = at;
    // One walk finds the closing quote and tells whether a reference is to be decoded.
    bool references = false;
    std::size_t close = open + 1;
    const std::size_t near_end = std::min(text_.size(), close + 32);
    while (close < near_end && text_[close] != quote) references |= text_[close++] == '&';
    if (close == near_end) {
        close = text_.find(quote, close);
        if (close == std::string_view::npos) return Fail(open, "an attribute value is not closed");
        references = references || text_.substr(open + 1, close - open - 1).find('&') != std::string_view::npos;
    }
    attribute.raw_value = text_.substr(open + 1, close - open - 1);
    attribute.decoded = references;
    at = close + 1;
    if (!references) return true;
    std::string& value = attribute.decoded_value;
    value.clear();
    for (std::size_t i = open + 1; i < close;) {
        std::size_t length = 1;
        if (text_[i] != '&' || !DecodeReference(text_.substr(i, close - i), value, length)) {
            value += text_[i];
            length = 1;
        }
        i += length;
    }
    return true;
}
