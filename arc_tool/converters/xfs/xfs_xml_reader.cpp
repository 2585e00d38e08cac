#include "arc_tool/converters/xfs/xfs_xml_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/float_text.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/text_numbers.h"
#include "arc_tool/converters/xfs/xml_text.h"
#include "arc_tool/text_bytes.h"

namespace {

constexpr std::size_t kNoAttribute = static_cast<std::size_t>(-1);
// Room for a numbered attribute name ("f16", "str254").
using NumberedName = std::array<char, 16>;

// Plain decimals (no sign, blank, base prefix or leading zero, at most 19 digits) are what the
// writer makes; they are read here without the C library's parsers, which read everything else.
bool IsPlainDecimal(std::string_view text) {
    if (text.empty() || text.size() > 19 || (text[0] == '0' && text.size() > 1)) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::uint64_t PlainDecimal(std::string_view text) {
    std::uint64_t value = 0;
    for (const char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

class XfsValueBuilder {
  public:
    XfsValueBuilder(std::string_view xml, const std::vector<XfsStructRecord>& structs,
                    const std::string& xml_path, const std::string& xfs_path, std::vector<std::uint8_t>& out,
                    XfsMessages& messages)
        : tags_(xml),
          structs_(structs),
          xml_path_(xml_path),
          xfs_path_(xfs_path),
          out_(out),
          messages_(messages),
          // One tag per nesting level, so that its storage serves every element of that level.
          tags_of_level_(kXfsMaxNesting + 1) {
        // The first struct of each hash.
        for (std::size_t i = 0; i < structs_.size(); ++i)
            struct_of_hash_.try_emplace(structs_[i].hash, static_cast<int>(i));
    }

    bool ReadXfsXml() {
        XmlTag root;
        std::size_t type_at = kNoAttribute;
        do {
            if (!NextElement(root)) {
                return tags_.error().empty() && Fail("there is no root element with a name and a type");
            }
            type_at = AttributeOf(root, "type");
        } while (root.attributes.size() != 2 || type_at == kNoAttribute);
        if (StructOfHash(root.attributes[type_at].value()) != 0) {
            return Fail(FormattedText("the root's type %s is not that of the first struct (%u)",
                                      std::string(root.attributes[type_at].value()).c_str(),
                                      structs_.empty() ? 0u : static_cast<unsigned>(structs_[0].hash)));
        }
        if (root.empty && !structs_[0].members.empty()) return Fail("the root element holds no member");
        AppendLe(1, 4);
        const std::size_t placeholder = out_.size();
        AppendLe(0, 4);
        serial_ = 0;
        const std::int64_t written = BuildXfsValues(0, 0);
        if (written < 0) return false;
        if (!root.empty && !ExpectEnd(root, "more elements than the first struct has members")) return false;
        if (!NothingAfterTheRoot()) return false;
        StoreLe(placeholder, static_cast<std::uint64_t>(written) + 4);
        return true;
    }

  private:
    bool NextElement(XmlTag& tag) {
        if (tags_.ReadNextElement(tag)) return true;
        ReportUnreadable();
        return false;
    }
    // The next element or closing tag; false at the end of the text or where it cannot be read
    // (reported).
    bool NextElementOrClosing(XmlTag& tag) {
        if (tags_.ReadNextElementOrClosing(tag)) return true;
        ReportUnreadable();
        return false;
    }
    void ReportUnreadable() {
        if (!tags_.error().empty()) {
            messages_.push_back(FormattedText("Error: Couldn't read the XML file %s at %s.\n",
                                              xml_path_.c_str(), tags_.error().c_str()));
        }
    }
    // Reports what is wrong where the builder stands: the member names from the root, with the
    // element's number inside an array ("items[2].pos").
    bool Fail(const std::string& what) {
        std::string where;
        for (const WherePart& part : where_) {
            if (part.member == nullptr) {
                where += FormattedText("[%u]", static_cast<unsigned>(part.index));
            } else {
                if (!where.empty()) where += '.';
                where += *part.member;
            }
        }
        const std::string place = where.empty() ? std::string() : ", element " + where;
        messages_.push_back(FormattedText("Error: %s%s: %s. The XFS stays as it was.\n", xml_path_.c_str(),
                                          place.c_str(), what.c_str()));
        return false;
    }
    bool KeyCountWrong(const std::string& what) {
        messages_.push_back("Error: XML key value count wrong.\n");
        return Fail(what);
    }
    // After the contents of an element that is not empty: its closing tag. An element where the
    // closing tag belongs is reported as too_many.
    bool ExpectEnd(const XmlTag& open, const char* too_many) {
        const std::string_view name = open.name;
        XmlTag& tag = end_tag_;
        if (!NextElementOrClosing(tag)) return tags_.error().empty() && NotClosed(open);
        if (tag.closing) {
            if (EqualsIgnoreCase(tag.name, name)) return true;
            return Fail(FormattedText("</%s> closes <%s>", std::string(tag.name).c_str(),
                                      std::string(name).c_str()));
        }
        return Fail(FormattedText("%s (<%s>)", too_many, std::string(tag.name).c_str()));
    }
    bool NotClosed(const XmlTag& open) {
        const std::string name(open.name);
        return Fail(FormattedText("<%s> of line %u is not closed: the XML ends before its </%s>",
                                  name.c_str(), tags_.LineOf(open.position), name.c_str()));
    }
    // After the root element's end only comments and declarations may follow.
    bool NothingAfterTheRoot() {
        XmlTag& tag = end_tag_;
        if (!tags_.ReadNextElementOrClosing(tag)) {
            ReportUnreadable();
            return tags_.error().empty();
        }
        const std::string name(tag.name);
        const unsigned line = tags_.LineOf(tag.position);
        return Fail(tag.closing
                        ? FormattedText("</%s> of line %u closes no element: the root element ends before it",
                                        name.c_str(), line)
                        : FormattedText("<%s> of line %u stands after the end of the root element",
                                        name.c_str(), line));
    }
    // What an element more than the contents of an element of the type is.
    static const char* ContentsFault(std::uint8_t type) {
        return XfsTypeInfoOf(type).kind == XfsValueKind::kObject ? "more elements than its struct has members"
                                                                 : "an element inside a value";
    }
    // The elements from here to the closing tag of the element that holds them (or the end of the
    // text), counting only those at this level; tag holds the first of them.
    std::uint64_t CountElementsToEnd(XmlTag& tag) {
        std::uint64_t count = 0;
        int level = 0;
        do {
            if (tag.closing) {
                if (level == 0) break;
                --level;
            } else {
                if (level == 0) ++count;
                if (!tag.empty) ++level;
            }
        } while (tags_.ReadNextElementOrClosing(tag));
        return count;
    }
    void AppendLe(std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void StoreLe(std::size_t at, std::uint64_t value) {
        byte_order::StoreLe32(out_.data() + at, static_cast<std::uint32_t>(value));
    }
    void AppendText(std::string_view text) {
        out_.insert(out_.end(), text.begin(), text.end());
        out_.push_back(0);
    }

    // Appends the members of one object of struct s; the bytes appended, or -1.
    std::int64_t BuildXfsValues(std::size_t s, int depth) {
        if (depth > kXfsMaxNesting) {
            messages_.push_back(FormattedText("Error: The XML file %s nests objects deeper than %i levels.\n",
                                              xml_path_.c_str(), kXfsMaxNesting));
            return -1;
        }
        const std::size_t start = out_.size();
        for (const XfsMemberRecord& member : structs_[s].members) {
            where_.push_back({&member.name, 0});
            if (!BuildMember(member, depth)) return -1;
            where_.pop_back();
        }
        return static_cast<std::int64_t>(out_.size() - start);
    }

    bool BuildMember(const XfsMemberRecord& member, int depth) {
        XmlTag& tag = tags_of_level_[static_cast<std::size_t>(depth)];
        if (!NextElementOrClosing(tag)) {
            return tags_.error().empty() && Fail("the XML ends before its element");
        }
        if (tag.closing) return Fail(FormattedText("it has no element: </%s> comes first", std::string(tag.name).c_str()));
        const std::string_view type_name = kXfsTypeNames[member.type];
        // Elements stand for the members by their place; the name and type they give must be the
        // member's, or the edit of a renamed or retyped element would go to another member.
        const std::size_t name_at = AttributeOf(tag, "name");
        if (name_at == kNoAttribute)
            return Fail(FormattedText("the <%s> element has no name", std::string(tag.name).c_str()));
        if (tag.attributes[name_at].value() != member.name) {
            return Fail(FormattedText("the element is named \"%s\", but the member at its place is %s",
                                      QuotedExcerpt(tag.attributes[name_at].value()).c_str(),
                                      QuotedExcerpt(member.name).c_str()));
        }
        if (!EqualsIgnoreCase(tag.name, "array")) {
            if (!EqualsIgnoreCase(tag.name, type_name)) {
                return Fail(FormattedText("a <%s> element where the member is of type %s", std::string(tag.name).c_str(),
                                          type_name.data()));
            }
            // One element, or an element with only a name for none.
            const bool none = tag.attributes.size() == 1;
            AppendLe(none ? 0 : 1, 4);
            if (!none && !BuildValue(tag, member.type, name_at, depth)) return false;
            return tag.empty || ExpectEnd(tag, ContentsFault(member.type));
        }
        const std::size_t type_at = AttributeOf(tag, "type");
        const std::size_t count_at = AttributeOf(tag, "count");
        if (count_at == kNoAttribute) return KeyCountWrong("the array has no count");
        if (type_at == kNoAttribute) return Fail("the array has no type");
        if (!EqualsIgnoreCase(tag.attributes[type_at].value(), type_name)) {
            return Fail(FormattedText("an array of type=\"%s\" where the member is of type %s",
                                      QuotedExcerpt(tag.attributes[type_at].value()).c_str(),
                                      type_name.data()));
        }
        if (tag.attributes.size() > 3) {
            for (std::size_t i = 0; i < tag.attributes.size(); ++i) {
                if (i != name_at && i != type_at && i != count_at) return NoSuchAttribute(tag, i, "an array");
            }
        }
        const std::string count_text(tag.attributes[count_at].value());
        std::uint64_t count_bits = 0;
        if (const NumberFault fault =
                ReadWholeNumber(count_text, NumberBase::kDecimalOrHex, UnsignedRange(4), count_bits);
            fault != NumberFault::kNone) {
            return Fail(FormattedText("count=\"%s\" %s", QuotedExcerpt(count_text).c_str(),
                                      NumberFaultText(fault, UnsignedRange(4)).c_str()));
        }
        const auto count = static_cast<std::uint32_t>(count_bits);
        AppendLe(count, 4);
        const bool array_empty = tag.empty;
        // The array's tag is read over by its elements.
        XmlTag array_tag;
        array_tag.name = tag.name;
        array_tag.position = tag.position;
        for (std::uint32_t i = 0; i < count; ++i) {
            where_.push_back({nullptr, i});
            if (array_empty) return Fail(FormattedText("count=\"%s\" but 0 elements", count_text.c_str()));
            if (!NextElementOrClosing(tag)) {
                if (!tags_.error().empty()) return false;
                return Fail(FormattedText("count=\"%s\" but %u elements", count_text.c_str(),
                                          static_cast<unsigned>(i)));
            }
            if (tag.closing) {
                return Fail(FormattedText("count=\"%s\" but %u elements", count_text.c_str(),
                                          static_cast<unsigned>(i)));
            }
            if (!EqualsIgnoreCase(tag.name, type_name)) {
                return Fail(
                    FormattedText("a <%s> element in an array of %s", std::string(tag.name).c_str(), type_name.data()));
            }
            if (!BuildValue(tag, member.type, kNoAttribute, depth)) return false;
            if (!tag.empty && !ExpectEnd(tag, ContentsFault(member.type))) return false;
            where_.pop_back();
        }
        if (array_empty) return true;
        if (!NextElementOrClosing(tag)) return tags_.error().empty() && NotClosed(array_tag);
        if (tag.closing) {
            if (EqualsIgnoreCase(tag.name, array_tag.name)) return true;
            return Fail(FormattedText("</%s> of line %u closes <%s> of line %u",
                                      std::string(tag.name).c_str(), tags_.LineOf(tag.position),
                                      std::string(array_tag.name).c_str(), tags_.LineOf(array_tag.position)));
        }
        const std::uint64_t more = CountElementsToEnd(tag);
        return Fail(FormattedText("count=\"%s\" but %llu elements", count_text.c_str(),
                                  static_cast<unsigned long long>(count + more)));
    }

    // The index of the attribute of that name (any case), or kNoAttribute.
    static std::size_t AttributeOf(const XmlTag& tag, std::string_view name) {
        for (std::size_t i = 0; i < tag.attributes.size(); ++i) {
            if (EqualsIgnoreCase(tag.attributes[i].name, name)) return i;
        }
        return kNoAttribute;
    }

    // The name of the value attribute i of a value of the type: its own name, or f1, f2, ...; for
    // float3x4 "quantity", then str0, str1, ...
    static std::string_view ValueAttributeName(const XfsTypeInfo& info, std::size_t i,
                                               NumberedName& numbered) {
        if (info.kind == XfsValueKind::kFloat3x4 && i == 0) return info.names[0];
        if (info.kind != XfsValueKind::kFloat3x4 && !info.names[0].empty()) return info.names[i];
        const bool text = info.kind == XfsValueKind::kFloat3x4;
        const int length = std::snprintf(numbered.data(), numbered.size(), text ? "str%u" : "f%u",
                                         static_cast<unsigned>(text ? i - 1 : i + 1));
        return std::string_view(numbered.data(), static_cast<std::size_t>(length));
    }

    // Finds the first `count` value attributes of a value of the type in the tag by their names,
    // in the type's order, into values_ (an optional one that is missing as null); name_at is the
    // element's name attribute, or kNoAttribute. Attributes in the type's order are taken as they
    // stand. False (reported) when one that the type needs is missing.
    bool GatherValues(const XmlTag& tag, const XfsTypeInfo& info, std::size_t count, std::size_t needed,
                      std::size_t name_at) {
        values_.assign(count, nullptr);
        std::size_t at = 0;
        bool in_order = true;
        for (std::size_t i = 0; i < count && in_order; ++i, ++at) {
            if (at == name_at) ++at;
            in_order = at < tag.attributes.size() &&
                       tag.attributes[at].name == ValueAttributeName(info, i, numbered_);
            if (in_order) values_[i] = &tag.attributes[at];
        }
        for (std::size_t i = 0; i < count && !in_order; ++i) {
            const std::size_t found = AttributeOf(tag, ValueAttributeName(info, i, numbered_));
            if (found != kNoAttribute && found != name_at) {
                values_[i] = &tag.attributes[found];
            } else if (i < needed) {
                const std::string_view name = ValueAttributeName(info, i, numbered_);
                return KeyCountWrong(
                    FormattedText("it has no %.*s attribute", static_cast<int>(name.size()), name.data()));
            }
        }
        return true;
    }

    // After a value is read: every attribute of its element is its name or one of values_, or its
    // edit would be lost. False (reported) otherwise.
    bool CheckAllAttributesRead(const XmlTag& tag, std::size_t name_at, std::uint8_t type) {
        std::size_t used = name_at == kNoAttribute ? 0 : 1;
        for (const XmlAttribute* value : values_) used += value != nullptr ? 1 : 0;
        if (used == tag.attributes.size()) return true;
        for (std::size_t i = 0; i < tag.attributes.size(); ++i) {
            if (i == name_at ||
                std::find(values_.begin(), values_.end(), &tag.attributes[i]) != values_.end())
                continue;
            return NoSuchAttribute(tag, i, FormattedText("a %s value", kXfsTypeNames[type].data()));
        }
        return true;
    }

    bool NoSuchAttribute(const XmlTag& tag, std::size_t i, const std::string& of) {
        const XmlAttribute& attribute = tag.attributes[i];
        const bool twice = AttributeOf(tag, attribute.name) != i;
        return Fail(FormattedText("%s=\"%s\" %s", QuotedExcerpt(attribute.name).c_str(),
                                  QuotedExcerpt(attribute.value()).c_str(),
                                  twice ? "is given twice" : ("is no attribute of " + of).c_str()));
    }

    bool BuildValue(const XmlTag& tag, std::uint8_t type, std::size_t name_at, int depth) {
        const XfsTypeInfo& info = XfsTypeInfoOf(type);
        if (info.kind == XfsValueKind::kNone) {
            messages_.push_back(
                FormattedText("Error: Unsupported XFS variable type \"%s\" when making file %s\n",
                              kXfsTypeNames[type].data(), xfs_path_.c_str()));
            return Fail("its type cannot be made");
        }
        const std::size_t needed = info.kind == XfsValueKind::kVector3 ? 3 : info.count;
        if (!GatherValues(tag, info, info.count, needed, name_at)) return false;
        const auto value = [&](std::size_t i) { return values_[i]->value(); };
        switch (info.kind) {
            case XfsValueKind::kBool: {
                const std::string_view text = value(0);
                std::uint64_t number = 0;
                const bool on = EqualsIgnoreCase(text, "true");
                if (!on && !EqualsIgnoreCase(text, "false") &&
                    ReadWholeNumber(text, NumberBase::kDecimalOrHex, {0, 1}, number) != NumberFault::kNone) {
                    return BadValue(*values_[0], "is no bool (true, false, 1 or 0)");
                }
                AppendLe(on || number == 1 ? 1 : 0, 1);
                break;
            }
            case XfsValueKind::kString:
                if (!CheckText(*values_[0])) return false;
                AppendText(value(0));
                break;
            case XfsValueKind::kFloat3x4: {
                std::uint64_t quantity = 0;
                if (const NumberFault fault =
                        ReadWholeNumber(value(0), NumberBase::kDecimalOrHex, UnsignedRange(1), quantity);
                    fault != NumberFault::kNone) {
                    return BadValue(*values_[0], NumberFaultText(fault, UnsignedRange(1)));
                }
                const std::size_t strings = 1 + static_cast<std::size_t>(quantity);
                if (!GatherValues(tag, info, strings, strings, name_at)) return false;
                AppendLe(quantity, 1);
                for (std::size_t i = 1; i < strings; ++i) {
                    if (!CheckText(*values_[i])) return false;
                    AppendText(value(i));
                }
                break;
            }
            case XfsValueKind::kObject: {
                // The nested values reuse values_: what is checked of this element is checked first.
                if (!CheckAllAttributesRead(tag, name_at, type)) return false;
                const XmlAttribute& type_attribute = *values_[0];
                return BuildObject(tag, type_attribute, depth);
            }
            default:
                for (std::size_t i = 0; i < info.count; ++i) {
                    if (values_[i] == nullptr) {
                        AppendLe(0, 4);  // a vector3 without extra
                    } else if (!AppendField(info, *values_[i])) {
                        return false;
                    }
                }
                break;
        }
        return CheckAllAttributesRead(tag, name_at, type);
    }

    // Fails with the attribute that holds a value the type cannot take, and why.
    bool BadValue(const XmlAttribute& named, const std::string& why) {
        return Fail(FormattedText("%s=\"%s\" %s", QuotedExcerpt(named.name).c_str(),
                                  QuotedExcerpt(named.value()).c_str(), why.c_str()));
    }

    // A text ends at its zero byte in the value block: one inside it would cut it short there.
    bool CheckText(const XmlAttribute& attribute) {
        if (attribute.value().find('\0') == std::string_view::npos) return true;
        return BadValue(attribute, "holds a zero byte, which would end the text there");
    }

    bool AppendField(const XfsTypeInfo& info, const XmlAttribute& attribute) {
        const std::string_view text = attribute.value();
        if (info.kind == XfsValueKind::kUnsigned || info.kind == XfsValueKind::kSigned) {
            // Plain decimals, as the writer makes them, are read without the general reader.
            std::uint64_t bits = 0;
            if (info.kind == XfsValueKind::kUnsigned && IsPlainDecimal(text) &&
                (info.width == 8 || PlainDecimal(text) >> (8 * info.width) == 0)) {
                bits = PlainDecimal(text);
            } else {
                const NumberRange range = info.kind == XfsValueKind::kUnsigned ? UnsignedRange(info.width)
                                                                               : SignedRange(info.width);
                const NumberFault fault = ReadWholeNumber(text, NumberBase::kDecimalOrHex, range, bits);
                if (fault != NumberFault::kNone) return BadValue(attribute, NumberFaultText(fault, range));
            }
            AppendLe(bits, info.width);
            return true;
        }
        std::uint64_t bits = 0;
        std::uint32_t float_bits = 0;
        const NumberFault fault =
            info.width == 8 ? ReadDoubleBits(text, bits) : ReadFloatBits(text, float_bits);
        if (fault != NumberFault::kNone) return BadValue(attribute, FloatFaultText(fault, info.width));
        AppendLe(info.width == 8 ? bits : float_bits, info.width);
        return true;
    }

    bool BuildObject(const XmlTag& tag, const XmlAttribute& type_attribute, int depth) {
        const std::string_view type_text = type_attribute.value();
        std::uint64_t hash = 0;
        if (const NumberFault fault =
                ReadWholeNumber(type_text, NumberBase::kDecimalOrHex, UnsignedRange(4), hash);
            fault != NumberFault::kNone) {
            return BadValue(type_attribute, NumberFaultText(fault, UnsignedRange(4)));
        }
        if (hash == 0) {
            AppendLe(0xFFFE, 2);
            AppendLe(0, 2);
            return true;
        }
        const auto found = struct_of_hash_.find(static_cast<std::uint32_t>(hash));
        const int target = found == struct_of_hash_.end() ? -1 : found->second;
        if (target < 0) return Fail(FormattedText("no struct of type %s", std::string(type_text).c_str()));
        AppendLe(static_cast<std::uint64_t>(target) * 2 + 1, 2);
        AppendLe(++serial_, 2);
        const std::size_t placeholder = out_.size();
        AppendLe(4, 4);
        const XfsStructRecord& record = structs_[static_cast<std::size_t>(target)];
        if (record.members.empty()) return true;
        if (tag.empty) {
            return Fail(FormattedText("it holds none of the %u members of struct %s",
                                      static_cast<unsigned>(record.members.size()), std::string(type_text).c_str()));
        }
        const std::int64_t written = BuildXfsValues(static_cast<std::size_t>(target), depth + 1);
        if (written < 0) return false;
        StoreLe(placeholder, static_cast<std::uint64_t>(written) + 4);
        return true;
    }

    // The index of the first struct whose hash equals the number (decimal, or "0x" hexadecimal),
    // or -1.
    int StructOfHash(std::string_view number) const {
        std::uint64_t hash = 0;
        if (ReadWholeNumber(number, NumberBase::kDecimalOrHex, UnsignedRange(4), hash) != NumberFault::kNone)
            return -1;
        const auto found = struct_of_hash_.find(static_cast<std::uint32_t>(hash));
        return found == struct_of_hash_.end() ? -1 : found->second;
    }

    XmlTagReader tags_;
    std::unordered_map<std::uint32_t, int> struct_of_hash_;
    const std::vector<XfsStructRecord>& structs_;
    const std::string& xml_path_;
    const std::string& xfs_path_;
    std::vector<std::uint8_t>& out_;
    XfsMessages& messages_;
    std::uint16_t serial_ = 0;
    std::vector<XmlTag> tags_of_level_;
    XmlTag end_tag_;  // the storage of the tag read after an element's contents
    // The value attributes of the element being read, by the type's order, and the storage of a
    // numbered attribute name.
    std::vector<const XmlAttribute*> values_;
    NumberedName numbered_{};
    // Where the builder stands: a member's name, or the number of an element inside an array.
    struct WherePart {
        const std::string* member;
        std::uint32_t index;
    };
    std::vector<WherePart> where_;
};

}  // namespace

bool ReadXfsXml(std::string_view xml, const std::vector<XfsStructRecord>& structs,
                const std::string& xml_path, const std::string& xfs_path, std::vector<std::uint8_t>& values,
                XfsMessages& messages) {
    values.clear();
    // The value block is far smaller than its XML; room for a quarter of it spares the copies of
    // a growing buffer for most files. A reservation that fails leaves the buffer to grow.
    try {
        values.reserve(std::max<std::size_t>(1000, xml.size() / 4));
    } catch (const std::bad_alloc&) {
        values.reserve(1000);
    } catch (const std::length_error&) {
        values.reserve(1000);
    }
    XfsValueBuilder builder(xml, structs, xml_path, xfs_path, values, messages);
    return builder.ReadXfsXml();
}
