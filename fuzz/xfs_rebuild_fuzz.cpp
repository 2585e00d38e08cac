// Any bytes as the two side files of an XFS rebuild: the text up to the first zero byte, the XML
// after it. A file that the rebuild makes reads back without a fault, with the header and struct
// definitions the text gave, and its own XML gives its value block back. Its text and XML, written
// again, say what the side files said (text_forms.h): the same header values, structs and member
// fields, and the same members, element for element, with the same values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/converters/xfs/xfs_format.h"
#include "arc_tool/converters/xfs/xfs_reader.h"
#include "arc_tool/converters/xfs/xfs_rebuild.h"
#include "arc_tool/converters/xfs/xfs_xml_writer.h"
#include "arc_tool/converters/xfs/xml_text.h"
#include "fuzz/text_forms.h"

namespace {

using namespace text_forms;

// --- The text: header lines, then sections of struct lines and member lines. ---

using Fields = std::map<std::string, std::string_view>;  // by key in lower case

// One text side file read by its fields alone: header fields come before the first "[" piece, then
// there is one Struct per "[" piece holding its own fields and the members opened by each name
// piece.
struct XfsTextForm {
    Fields header;
    struct Member {
        std::string_view name;
        Fields fields;
    };
    struct Struct {
        Fields fields;
        std::vector<Member> members;
    };
    std::vector<Struct> structs;
};

// Blank pieces, such as the one between CR and LF, are skipped; a repeated key keeps its last
// value, since fields are maps.
XfsTextForm ReadTextForm(std::string_view text) {
    XfsTextForm form;
    text = WithoutMark(text);
    // Fields end at CR, LF and ";"; the first line names the form.
    bool first = true;
    while (!text.empty()) {
        // A last piece with no terminator runs to the end of the text.
        const std::size_t end = std::min(text.find_first_of("\r\n;"), text.size());
        const std::string_view piece = text.substr(0, end);
        // Steps over the terminator as well; min keeps the step within the text when the piece was
        // the last one.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (first) {
            first = false;
            continue;
        }
        if (Trimmed(piece).empty()) continue;
        // Any piece whose first non-blank is "[" opens a struct; the rest of that piece is not
        // read.
        if (Trimmed(piece).front() == '[') {
            form.structs.emplace_back();
            continue;
        }
        const KeyValue field = SplitAtEquals(piece);
        const std::string key = Lower(field.key);
        // Fields before the first "[" belong to the header, fields after a "[" and before its
        // first name to the struct, and fields after a name to that member.
        if (form.structs.empty()) {
            form.header[key] = field.value;
        } else if (key == "name") {
            // A name keeps its blanks at the end.
            std::string_view name = piece.substr(piece.find('=') + 1);
            // Only leading blanks go: "name =  abc " gives "abc ".
            name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
            form.structs.back().members.push_back({name, {}});
        } else if (form.structs.back().members.empty()) {
            form.structs.back().fields[key] = field.value;
        } else {
            form.structs.back().members.back().fields[key] = field.value;
        }
    }
    return form;
}

// A key that CheckFields accepts, and the width in bits at which its two values are compared.
struct FieldBits {
    const char* key;
    unsigned bits;
};

// Every field of a place has the value the text gave it, or 0; the text gives no other key.
void CheckFields(const Fields& given, const Fields& written, std::initializer_list<FieldBits> keys) {
    // Any given key outside the list counts as a difference; written keys outside it are not
    // checked.
    for (const auto& [key, value] : given) {
        bool known = false;
        for (const FieldBits& field : keys) known = known || key == field.key;
        if (!known) Differs();
    }
    for (const FieldBits& field : keys) {
        const auto g = given.find(field.key), w = written.find(field.key);
        // A key missing on either side reads as "0", so an absent int1 matches "int1 = 0". Values
        // compare as decimal and only in their low bits, so version "65536" matches "0" at 16
        // bits.
        const std::string_view given_value = g == given.end() ? "0" : g->second;
        const std::string_view written_value = w == written.end() ? "0" : w->second;
        if (!SameBits(given_value, written_value, field.bits)) Differs();
    }
}

// Compares the side text with the one written from the rebuilt file: header fields, then structs
// and their members by position.
void CheckTextSays(std::string_view given_text, std::string_view written_text) {
    const XfsTextForm given = ReadTextForm(given_text), written = ReadTextForm(written_text);
    Fields header = given.header;
    header.erase("startoffset");  // worked out anew
    CheckFields(header, written.header,
                {{"version", 16}, {"type", 16}, {"int1", 32}, {"int2", 32}, {"structcount", 32}});
    // Structs are matched by position, so their order must be kept, and likewise members within
    // each struct.
    if (given.structs.size() != written.structs.size()) Differs();
    for (std::size_t s = 0; s < given.structs.size(); ++s) {
        const XfsTextForm::Struct &g = given.structs[s], &w = written.structs[s];
        CheckFields(g.fields, w.fields, {{"hash", 32}, {"int1", 32}});
        if (g.members.size() != w.members.size()) Differs();
        for (std::size_t m = 0; m < g.members.size(); ++m) {
            // Member names must match exactly, case and end blanks included.
            if (g.members[m].name != w.members[m].name) Differs();
            Fields given_fields = g.members[m].fields, written_fields = w.members[m].fields;
            // Types compare without case; operator[] adds an empty type where one is missing, so
            // two missing types match. Both are then erased so that CheckFields does not take type
            // for an unknown key.
            if (Lower(given_fields["type"]) != Lower(written_fields["type"])) Differs();
            given_fields.erase("type");
            written_fields.erase("type");
            CheckFields(
                given_fields, written_fields,
                {{"unknown", 8}, {"size", 32}, {"int1", 32}, {"int2", 32}, {"int3", 32}, {"short1", 16}});
        }
    }
}

// --- The XML: members in order, each with its type and its values by attribute name. ---

struct XmlMember;
// One value of a member: its attributes other than name, and, for a class or classref element, the
// members inside it.
struct XmlValue {
    std::map<std::string, std::string> attributes;  // by name in lower case, without the name
    std::vector<XmlMember> members;                 // of an object
};
// One member element in document order. Its type is lowered and taken from the type attribute for
// an array, or from the element name otherwise; an array has one value per child element.
struct XmlMember {
    std::string name;
    std::string type;
    std::vector<XmlValue> values;
};

// Reads an XML side file into members. Members and Value call each other over the one tags_
// reader, so the nesting of calls follows the nesting of elements.
class XmlForm {
  public:
    explicit XmlForm(std::string_view xml) : tags_(xml) {}

    // The root's type and members; false when there is no root.
    bool Read(std::string& root_type, std::vector<XmlMember>& members) {
        XmlTag root;
        do {
            if (!tags_.ReadNextElement(root)) return false;
        } while (root.attributes.size() != 2 || !Attribute(root, "type"));
        root_type = *Attribute(root, "type");
        // A self-closing root has no members.
        if (!root.empty) members = Members();
        return true;
    }

  private:
    // Names match without case, so the name argument must be in lower case; the first match wins.
    static std::optional<std::string> Attribute(const XmlTag& tag, std::string_view name) {
        for (const XmlAttribute& attribute : tag.attributes) {
            if (Lower(attribute.name) == name) return std::string(attribute.value());
        }
        return std::nullopt;
    }

    // The members up to the closing tag of the element that holds them.
    std::vector<XmlMember> Members() {
        std::vector<XmlMember> members;
        XmlTag tag;
        // Ends at the closing tag of the holder, or when the reader has no more tags.
        while (tags_.ReadNextElementOrClosing(tag) && !tag.closing) {
            XmlMember& member = members.emplace_back();
            member.name = Attribute(tag, "name").value_or(std::string());
            if (Lower(tag.name) == "array") {
                member.type = Lower(Attribute(tag, "type").value_or(std::string()));
                // A self-closing array has no children and no closing tag to read.
                if (tag.empty) continue;
                XmlTag element;
                while (tags_.ReadNextElementOrClosing(element) && !element.closing)
                    member.values.push_back(Value(element, member.type));
                continue;
            }
            member.type = Lower(tag.name);
            // An element with attributes beyond its name is one value; one with only a name is
            // read through so the reader stays in step.
            if (tag.attributes.size() > 1) {
                member.values.push_back(Value(tag, member.type));
            } else if (!tag.empty) {
                Members();  // an element with only a name holds nothing
            }
        }
        return members;
    }

    XmlValue Value(const XmlTag& tag, const std::string& type) {
        XmlValue value;
        for (const XmlAttribute& attribute : tag.attributes) {
            if (Lower(attribute.name) != "name") value.attributes[Lower(attribute.name)] = std::string(attribute.value());
        }
        if (!tag.empty) {
            // The content is read whatever the type, so the reader passes this element's closing
            // tag, but it is kept only for class and classref.
            const bool object = type == "class" || type == "classref";
            std::vector<XmlMember> inside = Members();
            if (object) value.members = std::move(inside);
        }
        return value;
    }

    XmlTagReader tags_;
};

bool SameBool(std::string_view given, std::string_view written) {
    const std::string g = Lower(Trimmed(given));
    // The given text is on for "true" or any number equal to 1, "0x1" included, and off for
    // "false", "0" or "2"; the written text must be exactly "true" to be on.
    const bool on = g == "true" || (g != "false" && SameBits(g, "1", 64, true));
    return on == (written == "true");
}

void CheckMembersSay(const std::vector<XmlMember>& given, const std::vector<XmlMember>& written);

void CheckValueSays(const std::string& type_name, const XmlValue& given, const XmlValue& written) {
    // An unknown type name counts as a difference.
    const std::optional<std::uint8_t> type = XfsTypeFromName(type_name);
    if (!type) Differs();
    const XfsTypeInfo& info = XfsTypeInfoOf(*type);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < info.count; ++i)
        names.push_back(info.names[0].empty() ? "f" + std::to_string(i + 1) : std::string(info.names[i]));
    // Such a value must have a quantity attribute. strtoul with base 0 reads it as decimal, 0x hex
    // or leading-zero octal, and str0 up to str(count-1) are added, at most 256 names.
    if (info.kind == XfsValueKind::kFloat3x4) {
        const auto quantity = given.attributes.find("quantity");
        if (quantity == given.attributes.end()) Differs();
        const unsigned long count = std::strtoul(quantity->second.c_str(), nullptr, 0);
        for (unsigned long i = 0; i < count && i < 256; ++i) names.push_back("str" + std::to_string(i));
    }
    const auto text_of = [](const XmlValue& value, const std::string& name) -> std::string {
        const auto found = value.attributes.find(name);
        return found == value.attributes.end() ? "0" : found->second;  // a vector3 without extra
    };
    // Every given attribute must be one of these names; written extras are not checked.
    for (const auto& [name, text] : given.attributes) {
        if (std::find(names.begin(), names.end(), name) == names.end()) Differs();
    }
    // A missing attribute reads as "0" on either side, through text_of.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string g = text_of(given, names[i]), w = text_of(written, names[i]);
        bool same = false;
        switch (info.kind) {
            case XfsValueKind::kBool:
                same = SameBool(g, w);
                break;
            case XfsValueKind::kUnsigned:
            case XfsValueKind::kSigned:
                // Integers compare in their low width bytes: a 1-byte type gives 8 bits, so "-1"
                // matches "255"; the given side may be hex.
                same = SameBits(g, w, 8u * info.width, true);
                break;
            case XfsValueKind::kFloat:
            case XfsValueKind::kVector3:
                // Width 8 reads as double and any other width as float; each named component
                // compares by bits.
                same = info.width == 8 ? SameDouble(g, w) : SameFloat(g, w);
                break;
            case XfsValueKind::kFloat3x4:
                // The first name compares as an 8-bit number; every other one, the str entries
                // included, compares as exact text.
                same = i == 0 ? SameBits(g, w, 8, true) : g == w;
                break;
            case XfsValueKind::kObject:
                // Object values compare as 32-bit numbers.
                same = SameBits(g, w, 32, true);
                break;
            default:
                // Any other kind must be the same text.
                same = g == w;
                break;
        }
        if (!same) Differs();
    }
    // Nested members are empty except in class and classref values, so this recursion goes only
    // through objects.
    CheckMembersSay(given.members, written.members);
}

void CheckMembersSay(const std::vector<XmlMember>& given, const std::vector<XmlMember>& written) {
    // Members compare by position: counts, names, lowered types and numbers of values must all
    // match.
    if (given.size() != written.size()) Differs();
    for (std::size_t i = 0; i < given.size(); ++i) {
        const XmlMember &g = given[i], &w = written[i];
        if (g.name != w.name || g.type != w.type || g.values.size() != w.values.size()) Differs();
        for (std::size_t v = 0; v < g.values.size(); ++v) CheckValueSays(g.type, g.values[v], w.values[v]);
    }
}

void CheckXmlSays(std::string_view given_xml, std::string_view written_xml) {
    std::string given_root, written_root;
    std::vector<XmlMember> given, written;
    // Either side without a root is a difference.
    if (!XmlForm(given_xml).Read(given_root, given) || !XmlForm(written_xml).Read(written_root, written))
        Differs();
    // Root types compare as 32-bit numbers; the given one may be hex.
    if (!SameBits(given_root, written_root, 32, true)) Differs();
    CheckMembersSay(given, written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // With no zero byte, the whole input is text and the XML is empty.
    const std::size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);
    const std::string_view xml =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    XfsMessages messages;
    const std::optional<XfsRebuilt> rebuilt = RebuildXfs(text, xml, "fuzz", messages);
    // Inputs the rebuild refuses end the run without a check.
    if (!rebuilt) return 0;
    if (XfsReadBackFault(*rebuilt)) __builtin_trap();
    // The rebuilt file is its head followed by its value block.
    std::vector<std::uint8_t> file = rebuilt->head;
    file.insert(file.end(), rebuilt->values.begin(), rebuilt->values.end());
    XfsDefinitions definitions;
    std::string again;
    // The file is read back in the narrow layout; a file the rebuild made that does not read or
    // write out again stops the fuzzer.
    if (!ReadXfsDefinitions(file, false, "fuzz", definitions, messages) ||
        WriteXfsXml(definitions, file, false, "fuzz", again, messages) != XfsXmlStatus::kWritten) {
        __builtin_trap();
    }
    const std::string text_again = XfsText(definitions);
    // Rebuilding from the text and XML written out of the file must give the same head and value
    // bytes.
    const std::optional<XfsRebuilt> second = RebuildXfs(text_again, again, "fuzz", messages);
    if (!second || second->head != rebuilt->head || second->values != rebuilt->values) __builtin_trap();
    // Last, the original side files must say what the written ones say, under the text_forms
    // rules.
    CheckTextSays(text, text_again);
    CheckXmlSays(xml, again);
    return 0;
}
