/*
 * Turns the value block of an XFS resource into XML in one walk with a cursor: struct 0 is the
 * root, each member becomes one line, and an object value recurses into the struct its reference
 * names. The same walk runs with text off, so checking refuses exactly what writing refuses. With
 * a sink, the text is handed on in blocks of about a megabyte after each member and element;
 * without one, it is gathered whole. The first failure records kFailed or kDamaged in status_ and
 * returns false through every caller, and each caller stops at once.
 */
#include "arc_tool/converters/xfs/xfs_xml_writer.h"

#include "arc_tool/converters/float_text.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/xfs/xfs_cursor.h"
#include "arc_tool/converters/xfs/xml_text.h"

namespace {

// With a sink, the text is handed on whenever this much has gathered.
constexpr std::size_t kXmlBlock = std::size_t{1} << 20;

// Holds references to the definitions, name, text and messages it is given, so those must outlive
// it; each function below makes one, calls Write once and drops it.
class XfsXmlWriter {
  public:
    // Without text, the values are only walked as the writing would walk them: what it would
    // refuse is refused, but no value is formatted.
    XfsXmlWriter(const XfsDefinitions& definitions, std::span<const std::uint8_t> data, bool wide,
                 const std::string& name, std::string& xml, const XmlTextSink* sink, XfsMessages& messages,
                 bool text = true)
        : structs_(definitions.structs),
          in_(data, wide),
          name_(name),
          xml_(xml),
          sink_(sink),
          messages_(messages),
          text_(text) {
        // Before Pass hands a block on, it spills past kXmlBlock by the text of the value that
        // crosses the limit, so a quarter more is reserved to keep the buffer from growing in the
        // usual case.
        if (sink_ != nullptr) xml_.reserve(kXmlBlock + kXmlBlock / 4);
    }

    XfsXmlStatus Write(std::uint64_t data_start) {
        if (structs_.empty()) {
            messages_.push_back("Error: Invalid struct during XFS conversion.\n");
            return XfsXmlStatus::kFailed;
        }
        // The root's prefix: u16 1, u16 0 and its size field, which nothing needs.
        if (data_start > in_.Size() || !in_.Seek(data_start) || !in_.Skip(in_.Wide() ? 12 : 8)) {
            Damaged("the value data start outside the file");
            return status_;
        }
        xml_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
        xml_ += "<class name=\"XFS\" type=\"";
        AppendUnsignedDecimal(xml_, structs_[0].hash);
        xml_ += "\">\r\n";
        if (!WriteXfsValues(0, 1)) return status_;
        xml_ += "</class>\r\n";
        // The last piece is handed on here even when it is smaller than a block.
        if (sink_ != nullptr && !Hand()) return status_;
        return XfsXmlStatus::kWritten;
    }

  private:
    // Both failure helpers return false so a caller can return their result directly; Fail marks
    // values the XML form cannot show, and Damaged marks data that runs outside the resource.
    bool Fail(const std::string& message) {
        messages_.push_back(message);
        status_ = XfsXmlStatus::kFailed;
        return false;
    }
    bool Damaged(const std::string& what) {
        messages_.push_back(XfsDamageMessage(name_, what));
        status_ = XfsXmlStatus::kDamaged;
        return false;
    }
    bool CutShort() {
        return Damaged(FormattedText("the values run past the end of the file at position %u",
                                     static_cast<unsigned>(in_.Position())));
    }
    void Tabs(int level) { xml_.append(static_cast<std::size_t>(level), '\t'); }
    // Hands the text gathered so far to the sink.
    bool Hand() {
        // A refusing sink stops the walk with kFailed and no message; the text is cleared only
        // once the sink has taken it.
        if (!(*sink_)(xml_)) {
            status_ = XfsXmlStatus::kFailed;
            return false;
        }
        xml_.clear();
        return true;
    }
    // Hands the text on once a block has gathered.
    bool Pass() { return sink_ == nullptr || xml_.size() < kXmlBlock || Hand(); }
    // "<" and the type name: the start of every element but arrays.
    void OpenElement(std::string_view type_name) {
        xml_ += '<';
        xml_ += type_name;
    }

    // Writes the members of one object of struct s from the cursor on.
    bool WriteXfsValues(std::size_t s, int level) {
        // s comes from object references as well as from Write, so it is checked here; the level
        // limit stops damaged data from nesting objects without end.
        if (s >= structs_.size()) return Fail("Error: Invalid struct during XFS conversion.\n");
        if (level > kXfsMaxNesting) {
            return Damaged(FormattedText("objects nest deeper than %i levels", kXfsMaxNesting));
        }
        for (const XfsMemberRecord& member : structs_[s].members) {
            if (!WriteMember(member, level) || !Pass()) return false;
        }
        return true;
    }

    // The count picks the form. A count of 0 writes an empty element with only the name, and 1
    // writes one element with the name before its values. A larger count writes an array element
    // carrying name, type and count, with unnamed elements one tab deeper. For example, 3 elements
    // of a vector3 member give an array line, three vector3 lines at level + 1 and a closing array
    // line.
    bool WriteMember(const XfsMemberRecord& member, int level) {
        std::uint32_t count = 0;
        if (!in_.U32(count)) return CutShort();
        const std::string_view type_name = kXfsTypeNames[member.type];
        if (count == 0) {
            if (!text_) return true;
            Tabs(level);
            OpenElement(type_name);
            xml_ += " name=\"";
            AppendXmlEscaped(xml_, member.name);
            xml_ += "\"/>\r\n";
            return true;
        }
        int element_level = level;
        if (count > 1) {
            if (text_) {
                Tabs(level);
                xml_ += "<array name=\"";
                AppendXmlEscaped(xml_, member.name);
                xml_ += "\" type=\"";
                xml_ += type_name;
                xml_ += "\" count=\"";
                AppendSignedDecimal(xml_, static_cast<std::int32_t>(count));
                xml_ += "\">\r\n";
            }
            if (count > kXfsMaxElementCount) return Fail("Error: Count too high during XFS conversion.\n");
            element_level = level + 1;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (text_) {
                Tabs(element_level);
                OpenElement(type_name);
                // The element is left open after its name; WriteValue adds the attributes and
                // closes it with "/>" or, for an object with members, with ">".
                xml_ += ' ';
                if (count == 1) {
                    xml_ += "name=\"";
                    AppendXmlEscaped(xml_, member.name);
                    xml_ += "\" ";
                }
            }
            if (!WriteValue(member.type, element_level) || !Pass()) return false;
        }
        if (count > 1 && text_) {
            Tabs(level);
            xml_ += "</array>\r\n";
        }
        return true;
    }

    bool WriteValue(std::uint8_t type, int level) {
        const XfsTypeInfo& info = XfsTypeInfoOf(type);
        switch (info.kind) {
            case XfsValueKind::kNone:
                return Fail(FormattedText(
                    "Error: Unsupported XFS variable type \"%s\" in file %s at position %u\n",
                    kXfsTypeNames[type].data(), name_.c_str(), static_cast<unsigned>(in_.Position())));
            case XfsValueKind::kBool: {
                std::uint8_t value = 0;
                if (!in_.U8(value)) return CutShort();
                // Any nonzero byte reads as true.
                if (text_) xml_ += value != 0 ? "value=\"true\"/>\r\n" : "value=\"false\"/>\r\n";
                return true;
            }
            case XfsValueKind::kString: {
                std::string_view text;
                if (!in_.CString(text)) return CutShort();
                if (!text_) return true;
                xml_ += "value=\"";
                AppendXmlEscaped(xml_, text);
                xml_ += "\"/>\r\n";
                return true;
            }
            case XfsValueKind::kFloat3x4:
                return WriteStrings();
            case XfsValueKind::kObject:
                return WriteObject(type, level);
            default:
                return WriteFields(info);
        }
    }

    // Numbers of one value: blank-separated attributes, named or numbered from f1.
    bool WriteFields(const XfsTypeInfo& info) {
        // The whole value is skipped first, so a value cut short fails before any of its text is
        // made; the numbers are then read from the resource bytes at their offsets from start.
        const std::size_t start = in_.Position();
        if (!in_.Skip(std::size_t{info.width} * info.count)) return CutShort();
        if (!text_) return true;
        const ResourceBytes& bytes = in_.Bytes();
        for (std::size_t i = 0; i < info.count; ++i) {
            const std::size_t at = start + i * info.width;
            // The fourth float is written only when its 32 bits are not all zero, so 0.0 is left
            // out while -0.0 (0x80000000) is kept.
            if (info.kind == XfsValueKind::kVector3 && i == 3) {
                // The fourth float only when it is not 0 (a negative zero is kept).
                if (bytes.U32(at) == 0) break;
            }
            if (i != 0) xml_ += ' ';
            // Types whose first name is empty number their attributes instead: f1, f2 and so on up
            // to info.count.
            if (info.names[0].empty()) {
                xml_ += 'f';
                AppendUnsignedDecimal(xml_, i + 1);
                xml_ += "=\"";
            } else {
                xml_ += info.names[i];
                xml_ += "=\"";
            }
            AppendNumber(info, bytes, at);
            xml_ += '"';
        }
        xml_ += "/>\r\n";
        return true;
    }

    void AppendNumber(const XfsTypeInfo& info, const ResourceBytes& bytes, std::size_t at) {
        std::uint64_t raw = 0;
        // The field is assembled little-endian from width bytes: 0x34 0x12 with width 2 give
        // 0x1234.
        for (std::size_t b = 0; b < info.width; ++b) raw |= std::uint64_t{bytes.U8(at + b)} << (8 * b);
        switch (info.kind) {
            case XfsValueKind::kUnsigned:
                // "%u", or the whole 64 bits for u64
                AppendUnsignedDecimal(xml_, raw);
                return;
            case XfsValueKind::kSigned: {
                // "%i" of the sign-extended field, or the whole 64 bits for s64
                const unsigned shift = 64 - 8 * info.width;
                AppendSignedDecimal(xml_, static_cast<std::int64_t>(raw << shift) >> shift);
                return;
            }
            default:
                // "%.10f" where that reads back to the same bits
                if (info.width == 8) {
                    AppendDoubleText(xml_, raw, 10);
                } else {
                    AppendFloatText(xml_, static_cast<std::uint32_t>(raw), 10);
                }
                return;
        }
    }

    // float3x4: a count byte q, then q zero-terminated texts.
    bool WriteStrings() {
        // The count is one byte, so there are at most 255 texts; the attributes are quantity, then
        // str0, str1 and so on, numbered from 0.
        std::uint8_t quantity = 0;
        if (!in_.U8(quantity)) return CutShort();
        if (text_) {
            xml_ += "quantity=\"";
            AppendUnsignedDecimal(xml_, quantity);
            xml_ += '"';
        }
        for (unsigned i = 0; i < quantity; ++i) {
            std::string_view text;
            if (!in_.CString(text)) return CutShort();
            if (!text_) continue;
            xml_ += " str";
            AppendUnsignedDecimal(xml_, i);
            xml_ += "=\"";
            AppendXmlEscaped(xml_, text);
            xml_ += '"';
        }
        if (text_) xml_ += "/>\r\n";
        return true;
    }

    bool WriteObject(std::uint8_t type, int level) {
        std::uint16_t reference = 0;
        if (!in_.U16(reference) || !in_.Skip(2)) return CutShort();  // the serial number is not shown
        const auto signed_reference = static_cast<std::int16_t>(reference);
        // A negative reference is no object: it writes type 0, and nothing more is read for it.
        if (signed_reference < 0) {
            if (text_) xml_ += "type=\"0\"/>\r\n";
            return true;
        }
        // The reference is the struct index x 2 + 1, so shifting off the low bit gives the index:
        // 5 names struct 2.
        const auto target = static_cast<std::size_t>(signed_reference >> 1);
        if (target >= structs_.size()) return Fail("Error: Invalid struct during XFS conversion.\n");
        const std::size_t size_start = in_.Position();
        std::uint64_t size = 0;
        if (!in_.ReadXfsOffset(size)) return CutShort();
        const XfsStructRecord& record = structs_[target];
        if (text_) {
            xml_ += "type=\"";
            AppendUnsignedDecimal(xml_, record.hash);
            xml_ += record.members.empty() ? "\"/>\r\n" : "\">\r\n";
        }
        // A struct without members gives a self-closed element; its size is not checked, and the
        // walk goes on right after the size field.
        if (record.members.empty()) return true;
        if (!WriteXfsValues(target, level + 1)) return false;
        // The object ends where its size says; it must hold all of its values.
        if (size > in_.Size() - size_start || size_start + size < in_.Position()) {
            return Damaged(FormattedText("the size of the object at position %u does not match its values",
                                         static_cast<unsigned>(size_start)));
        }
        in_.Seek(size_start + size);
        if (!text_) return true;
        Tabs(level);
        // kXfsTypeClass closes with class, and every other object type closes with classref.
        xml_ += type == kXfsTypeClass ? "</class>\r\n" : "</classref>\r\n";
        return true;
    }

    const std::vector<XfsStructRecord>& structs_;
    XfsCursor in_;
    const std::string& name_;
    std::string& xml_;
    const XmlTextSink* sink_;
    XfsMessages& messages_;
    XfsXmlStatus status_ = XfsXmlStatus::kWritten;
    // When false, the writer walks and checks without appending any value text; Write still adds
    // its declaration and root lines.
    bool text_;
};

}  // namespace

XfsXmlStatus WriteXfsXml(const XfsDefinitions& definitions, std::span<const std::uint8_t> data, bool wide,
                         const std::string& name, std::string& xml, XfsMessages& messages) {
    XfsXmlWriter writer(definitions, data, wide, name, xml, nullptr, messages);
    // The root's prefix lies after the header, at the data offset the header gives.
    return writer.Write(definitions.headerSize + definitions.header.dataOffset);
}

XfsXmlStatus WriteXfsXml(const XfsDefinitions& definitions, std::span<const std::uint8_t> data, bool wide,
                         const std::string& name, const XmlTextSink& sink, XfsMessages& messages) {
    std::string block;
    XfsXmlWriter writer(definitions, data, wide, name, block, &sink, messages);
    return writer.Write(definitions.headerSize + definitions.header.dataOffset);
}

XfsXmlStatus CheckXfsValues(const XfsDefinitions& definitions, std::span<const std::uint8_t> values,
                            const std::string& name, XfsMessages& messages) {
    std::string block;
    // values holds the block alone, so the walk starts at 0 in the narrow layout. The discarding
    // sink takes the few lines Write adds even without text, so nothing piles up.
    const XmlTextSink discard = [](std::string_view) { return true; };
    XfsXmlWriter writer(definitions, values, false, name, block, &discard, messages, false);
    return writer.Write(0);
}
