#include "arc_tool/converters/xfs/xfs_xml_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/xfs/xml_text.h"
#include "arc_tool/text_bytes.h"

namespace {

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

// strtoull with automatic base.
std::uint64_t ParseUnsigned(const std::string& text) {
    if (IsPlainDecimal(text)) return PlainDecimal(text);
    return std::strtoull(text.c_str(), nullptr, 0);
}

// strtoll with automatic base.
std::int64_t ParseSigned(const std::string& text) {
    const std::string_view digits = std::string_view(text).substr(!text.empty() && text[0] == '-' ? 1 : 0);
    if (digits.size() < 19 && IsPlainDecimal(digits)) {
        const auto value = static_cast<std::int64_t>(PlainDecimal(digits));
        return digits.size() == text.size() ? value : -value;
    }
    return std::strtoll(text.c_str(), nullptr, 0);
}

// strtod. Plain decimal numbers ("-", digits, "." and digits, as the writer makes them) go
// through std::from_chars, which rounds as strtod does.
double ParseFloat(const std::string& text) {
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digits_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    bool plain = i > digits_start;
    if (plain && i < text.size()) {
        plain = text[i] == '.' && i + 1 < text.size();
        for (++i; plain && i < text.size(); ++i) plain = text[i] >= '0' && text[i] <= '9';
    }
    double value = 0;
    if (plain && std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc())
        return value;
    return std::strtod(text.c_str(), nullptr);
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
        do {
            if (!NextElement(root)) return false;
        } while (root.attributes.size() != 2);
        if (StructOfHash(root.attributes[1].value) != 0) return false;
        AppendLe(1, 4);
        const std::size_t placeholder = out_.size();
        AppendLe(0, 4);
        serial_ = 0;
        const std::int64_t written = BuildXfsValues(0, 0);
        if (written < 0) return false;
        StoreLe(placeholder, static_cast<std::uint64_t>(written) + 4);
        return true;
    }

  private:
    bool NextElement(XmlTag& tag) {
        if (tags_.ReadNextElement(tag)) return true;
        if (!tags_.error().empty()) {
            messages_.push_back(FormattedText("Error: Couldn't read the XML file %s at %s.\n",
                                              xml_path_.c_str(), tags_.error().c_str()));
        }
        return false;
    }
    bool KeyCountWrong() {
        messages_.push_back("Error: XML key value count wrong.\n");
        return false;
    }
    void AppendLe(std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void StoreLe(std::size_t at, std::uint64_t value) {
        byte_order::StoreLe32(out_.data() + at, static_cast<std::uint32_t>(value));
    }
    void AppendText(const std::string& text) {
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
            if (!BuildMember(member, depth)) return -1;
        }
        return static_cast<std::int64_t>(out_.size() - start);
    }

    bool BuildMember(const XfsMemberRecord& member, int depth) {
        XmlTag& tag = tags_of_level_[static_cast<std::size_t>(depth)];
        if (!NextElement(tag)) return false;
        const bool array = EqualsIgnoreCase(tag.name, "array");
        std::uint32_t count = 1;
        if (array) {
            if (tag.attributes.size() < 3) return KeyCountWrong();
            count = static_cast<std::uint32_t>(ParseUnsigned(tag.attributes[2].value));
        } else if (tag.attributes.size() == 1 && EqualsIgnoreCase(tag.attributes[0].name, "name")) {
            count = 0;
        }
        AppendLe(count, 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (array && !NextElement(tag)) return false;
            // The element's name is the member's type name, in any case.
            if (!EqualsIgnoreCase(tag.name, kXfsTypeNames[member.type])) return false;
            if (!BuildValue(tag, member.type, array ? 0 : 1, depth)) return false;
        }
        return true;
    }

    bool BuildValue(const XmlTag& tag, std::uint8_t type, std::size_t first, int depth) {
        const XfsTypeInfo& info = XfsTypeInfoOf(type);
        if (info.kind == XfsValueKind::kNone) {
            messages_.push_back(
                FormattedText("Error: Unsupported XFS variable type \"%s\" when making file %s\n",
                              kXfsTypeNames[type].data(), xfs_path_.c_str()));
            return false;
        }
        const std::size_t needed = info.kind == XfsValueKind::kVector3 ? 3 : info.count;
        if (tag.attributes.size() < first + needed) return KeyCountWrong();
        const auto value = [&](std::size_t i) -> const std::string& {
            return tag.attributes[first + i].value;
        };
        switch (info.kind) {
            case XfsValueKind::kBool: {
                const std::string& text = value(0);
                const bool on = EqualsIgnoreCase(text, "true") ||
                                (!EqualsIgnoreCase(text, "false") && ParseSigned(text) == 1);
                AppendLe(on ? 1 : 0, 1);
                return true;
            }
            case XfsValueKind::kString:
                AppendText(value(0));
                return true;
            case XfsValueKind::kFloat3x4: {
                const auto quantity = static_cast<std::uint8_t>(ParseUnsigned(value(0)));
                if (tag.attributes.size() < first + 1 + quantity) return KeyCountWrong();
                AppendLe(quantity, 1);
                for (std::size_t i = 0; i < quantity; ++i) AppendText(value(1 + i));
                return true;
            }
            case XfsValueKind::kObject:
                return BuildObject(value(0), depth);
            default:
                for (std::size_t i = 0; i < info.count; ++i) {
                    if (info.kind == XfsValueKind::kVector3 && i == 3 && tag.attributes.size() < first + 4) {
                        AppendLe(0, 4);
                    } else {
                        AppendField(info, value(i));
                    }
                }
                return true;
        }
    }

    void AppendField(const XfsTypeInfo& info, const std::string& text) {
        switch (info.kind) {
            case XfsValueKind::kUnsigned:
                AppendLe(ParseUnsigned(text), info.width);
                return;
            case XfsValueKind::kSigned:
                AppendLe(static_cast<std::uint64_t>(ParseSigned(text)), info.width);
                return;
            default:
                if (info.width == 8) {
                    const double value = ParseFloat(text);
                    std::uint64_t bits;
                    std::memcpy(&bits, &value, sizeof bits);
                    AppendLe(bits, 8);
                } else {
                    const auto value = static_cast<float>(ParseFloat(text));
                    std::uint32_t bits;
                    std::memcpy(&bits, &value, sizeof bits);
                    AppendLe(bits, 4);
                }
        }
    }

    bool BuildObject(const std::string& type_text, int depth) {
        if (ParseUnsigned(type_text) == 0) {
            AppendLe(0xFFFE, 2);
            AppendLe(0, 2);
            return true;
        }
        const int target = StructOfHash(type_text);
        if (target < 0) return false;
        AppendLe(static_cast<std::uint64_t>(target) * 2 + 1, 2);
        AppendLe(++serial_, 2);
        const std::size_t placeholder = out_.size();
        AppendLe(4, 4);
        if (structs_[static_cast<std::size_t>(target)].members.empty()) return true;
        const std::int64_t written = BuildXfsValues(static_cast<std::size_t>(target), depth + 1);
        if (written < 0) return false;
        StoreLe(placeholder, static_cast<std::uint64_t>(written) + 4);
        return true;
    }

    // The index of the first struct whose hash equals the number (automatic base: "0x"
    // hexadecimal, a leading "0" octal), or -1.
    int StructOfHash(const std::string& number) const {
        const std::uint64_t hash = ParseUnsigned(number);
        if (hash > 0xFFFFFFFF) return -1;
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
