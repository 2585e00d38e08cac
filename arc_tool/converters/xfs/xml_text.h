// The small XML reader and writer helpers of the XFS converter: escaping of attribute texts and a
// tokenizer that reads one tag at a time.
//
// The tokenizer reads what the converter writes and what an XML editor may make of it without
// changing its meaning: any run of blanks, tabs and line breaks between the name and the
// attributes and before "/>" or ">", attribute values in double or single quotes, the five
// named character references and numeric ones. Comments, declarations and closing tags are read
// as tags marked skip; a closing tag is marked as such, with the name it closes. Text between
// tags is passed over. It does not check that tags are balanced (its reader does), and it never
// reads past the end of the text.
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
    bool skip = false;     // a comment, declaration or closing tag
    bool element = false;  // an opening or empty element, with name and attributes
    bool empty = false;    // an element closed at once ("/>"), which holds nothing
    bool closing = false;  // a closing tag ("</name>")
    std::vector<XmlAttribute> attributes;
};

class XmlTagReader {
  public:
    explicit XmlTagReader(std::string_view text) : text_(text) {}

    // Reads the next tag into tag. False at the end of the text (error() empty) or when the tag
    // cannot be read (error() tells where and why).
    bool ReadNextXmlTag(XmlTag& tag);
    // The next tag that is not marked skip.
    bool ReadNextElement(XmlTag& tag);
    // The next element or closing tag, passing over comments and declarations.
    bool ReadNextElementOrClosing(XmlTag& tag);
    // Empty, or "line L, column C: what".
    const std::string& error() const { return error_; }

  private:
    bool Fail(std::size_t position, std::string_view what);
    bool ReadElement(XmlTag& tag, std::size_t start);
    bool ReadValue(std::size_t& at, char quote, XmlAttribute& attribute);

    std::string_view text_;
    std::size_t position_ = 0;
    std::string error_;
};
