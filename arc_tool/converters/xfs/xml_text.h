// The small XML reader and writer helpers of the XFS converter: escaping of attribute texts and a
// tokenizer that reads one tag at a time.
//
// The tokenizer reads what the converter writes and what an XML editor may make of it without
// changing its meaning: a UTF-8 byte-order mark, any run of blanks, tabs and line breaks between
// the name and the attributes and before "/>" or ">", attribute values in double or single
// quotes, the five named character references and numeric ones. Comments, declarations (a
// DOCTYPE with its internal subset too, whose entities are never read or expanded) and closing
// tags are read as tags marked skip; a closing tag is marked as such, with the name it closes.
// What XML does not allow, and what no value could hold, fails the reading with its place: text
// other than blanks and line breaks between tags (a zero byte, say), a "<" inside an attribute
// value, an "&" that begins no known reference, a reference to no character ("&#0;"), a closing
// tag that holds more than its name. It does not check that tags are balanced (its reader does),
// and it never reads past the end of the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Appends text for use inside a double-quoted attribute value: "&", "<", ">", the double quote
// and the tab and line-break characters become character references; other bytes are kept.
void AppendXmlEscaped(std::string& out, std::string_view text);

// A tag's names and values are views of the text given to the reader, which must outlive them;
// only a value that holds character references is decoded into storage of its own.
struct XmlAttribute {
    std::string_view name;
    std::string_view raw_value;  // as it stands between its quotes
    bool decoded = false;        // it held references, which decoded_value holds decoded
    std::string decoded_value;

    // The value with its character references decoded.
    std::string_view value() const { return decoded ? std::string_view(decoded_value) : raw_value; }
};

struct XmlTag {
    std::string_view name;  // of an element or of the element a closing tag closes
    std::size_t position = 0;  // of its "<" in the text
    bool skip = false;     // a comment, declaration or closing tag
    bool element = false;  // an opening or empty element, with name and attributes
    bool empty = false;    // an element closed at once ("/>"), which holds nothing
    bool closing = false;  // a closing tag ("</name>")
    std::vector<XmlAttribute> attributes;
};

class XmlTagReader {
  public:
    explicit XmlTagReader(std::string_view text) : text_(text) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
    }

    // Reads the next tag into tag. False at the end of the text (error() empty) or when the tag
    // cannot be read (error() tells where and why).
    bool ReadNextXmlTag(XmlTag& tag);
    // The next tag that is not marked skip.
    bool ReadNextElement(XmlTag& tag);
    // The next element or closing tag, passing over comments and declarations.
    bool ReadNextElementOrClosing(XmlTag& tag);
    // Empty, or "line L, column C: what".
    const std::string& error() const { return error_; }
    // The line (from 1) that holds the position in the text.
    unsigned LineOf(std::size_t position) const;

  private:
    bool Fail(std::size_t position, std::string_view what);
    // Where the next tag begins, past blanks and line breaks; npos at the end of the text, or
    // (with the failure) where something else stands.
    std::size_t FindNextTag();
    bool SkipMarkup(XmlTag& tag, std::size_t start);
    bool ReadElement(XmlTag& tag, std::size_t start);
    bool ReadValue(std::size_t& at, char quote, XmlAttribute& attribute);
    // Fail, inside a tag: a zero byte at the position is named as such.
    bool FailInTag(std::size_t position, std::string_view what);

    std::string_view text_;
    std::size_t position_ = 0;
    std::string error_;
};
