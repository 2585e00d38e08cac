#include "arc_tool/converters/xfs/xfs_rebuild.h"

#include <type_traits>
#include <unordered_map>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/text_numbers.h"
#include "arc_tool/converters/xfs/xfs_reader.h"
#include "arc_tool/converters/xfs/xfs_xml_reader.h"
#include "arc_tool/converters/xfs/xfs_xml_writer.h"
#include "arc_tool/text_bytes.h"

namespace {

constexpr std::size_t kMaxPieceLength = 2000;

bool IsPieceEnd(char c) {
    return c == '\r' || c == '\n' || c == ';';
}

// The key and value of a piece: cut at its first ";", split at its first "=", the key without
// leading blanks and cut at its first blank or tab, the value without leading blanks.
void SplitPiece(std::string piece, std::string& key, std::string& value) {
    const std::size_t semicolon = piece.find(';');
    if (semicolon != std::string::npos) piece.resize(semicolon);
    SplitKeyValue(piece, value);
    TrimLeadingBlanks(piece);
    const std::size_t blank = piece.find_first_of(" \t");
    if (blank != std::string::npos) piece.resize(blank);
    key = std::move(piece);
    TrimLeadingBlanks(value);
}

// A signed decimal; a negative one gives the bits of its unsigned form. Cut to 32 bits.
std::uint32_t ParseTextNumber(std::string_view text) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    return negative ? 0u - value : value;
}

bool WritesStructInt1(std::uint16_t version) {
    return version == 265 || version == 9;
}

std::size_t StructRecordSize(const XfsStructRecord& record, std::uint16_t version) {
    return 8 + kXfsMemberRecordSize * record.members.size() + (WritesStructInt1(version) ? 4 : 0);
}

class ByteWriter {
  public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void U8(std::uint8_t value) { out_.push_back(value); }
    void U16(std::uint16_t value) {
        U8(static_cast<std::uint8_t>(value));
        U8(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value) {
        U16(static_cast<std::uint16_t>(value));
        U16(static_cast<std::uint16_t>(value >> 16));
    }

  private:
    std::vector<std::uint8_t>& out_;
};

// After the text is read: its version must be one that tessary reads, and the header and struct
// records of that version must hold every value the text gives.
bool CheckXfsTextVersion(const XfsDefinitions& definitions, bool version_seen, const std::string& text_path,
                         XfsMessages& messages) {
    const XfsHeader& header = definitions.header;
    const auto refuse = [&](const std::string& what) {
        messages.push_back(
            FormattedText("Error: %s: %s. The XFS stays as it was.\n", text_path.c_str(), what.c_str()));
        return false;
    };
    if (!version_seen) {
        return refuse("it has no version line (6, 15 or 265), so the XFS could not be extracted again");
    }
    if (!XfsHeaderSize(header.version)) {
        // The layout of an unfamiliar version is that of version 15, but no XFS reader takes it.
        if (header.version != 9) messages.push_back("Warning: Unfamiliar XFS version. Assuming v15 size.\n");
        return refuse(
            FormattedText("version = %u is no XFS version that tessary reads (6, 15 or 265), so the XFS "
                          "could not be extracted again",
                          static_cast<unsigned>(header.version)));
    }
    // What the header and the struct records of the version have no field for would be lost.
    if (header.version == 6 && header.int1 != 0) return refuse("int1 would be lost: version 6 has no int1");
    if (header.version != 15 && header.int2 != 0) {
        return refuse(FormattedText("int2 would be lost: version %u has no int2",
                                    static_cast<unsigned>(header.version)));
    }
    if (!WritesStructInt1(header.version)) {
        for (std::size_t i = 0; i < definitions.structs.size(); ++i) {
            if (definitions.structs[i].int1 == 0) continue;
            return refuse(
                FormattedText("int1 of [STRUCT%04u] would be lost: only version 265 keeps a struct's int1",
                              static_cast<unsigned>(i)));
        }
    }
    return true;
}

}  // namespace

bool ReadXfsTextPiece(std::string_view text, std::size_t& position, std::string& piece) {
    piece.clear();
    if (position >= text.size()) return false;
    const std::size_t limit = std::min(text.size(), position + kMaxPieceLength);
    std::size_t end = position;
    while (end < limit && !IsPieceEnd(text[end])) ++end;
    while (end < limit && IsPieceEnd(text[end])) ++end;
    for (std::size_t i = position; i < end; ++i) {
        if (text[i] != '\r' && text[i] != '\n') piece += text[i];
    }
    position = end;
    return true;
}

std::size_t CountXfsMembers(std::string_view text, std::size_t position) {
    std::size_t count = 0;
    std::string piece, key, value;
    while (ReadXfsTextPiece(text, position, piece)) {
        SplitPiece(piece, key, value);
        if (!key.empty() && key[0] == '[') break;
        if (EqualsIgnoreCase(key, "Name")) ++count;
    }
    return count;
}

bool ReadXfsText(std::string_view text, const std::string& text_path, XfsDefinitions& definitions,
                 XfsMessages& messages) {
    std::size_t position = 0;
    std::string piece;
    ReadXfsTextPiece(text, position, piece);
    if (piece.compare(0, 3, "XFS") != 0) {
        messages.push_back(FormattedText("Magic is not as expected in %s\n", text_path.c_str()));
        return false;
    }
    if (piece.size() < 7 || piece[5] != 'v' || piece[6] < '0' || piece[6] > '9' ||
        ParseTextNumber(std::string_view(piece).substr(6)) == 0) {
        messages.push_back(FormattedText("Failed to acquire version number for %s. Assuming version 1.\n",
                                         text_path.c_str()));
    }

    XfsHeader& header = definitions.header;
    header = XfsHeader{};
    definitions.structs.clear();
    XfsStructRecord* current_struct = nullptr;
    XfsMemberRecord* member = nullptr;
    bool version_seen = false;
    // A value that the file cannot hold as the text gives it fails the rebuild with the line that
    // says where and why.
    const auto refuse = [&](const std::string& what) {
        std::string place;
        if (current_struct != nullptr) {
            place = FormattedText(", [STRUCT%04u]", static_cast<unsigned>(definitions.structs.size() - 1));
            if (member != nullptr) place += ", member " + QuotedExcerpt(member->name);
        }
        messages.push_back(FormattedText("Error: %s%s: %s. The XFS stays as it was.\n", text_path.c_str(),
                                         place.c_str(), what.c_str()));
        return false;
    };
    std::string key, value;
    // The number of the piece into a field of the range; false (reported) when it is no number or
    // more than the field holds.
    const auto number = [&](NumberRange range, auto& field) {
        std::uint64_t bits = 0;
        const NumberFault fault = ReadWholeNumber(value, NumberBase::kDecimal, range, bits);
        if (fault != NumberFault::kNone) {
            return refuse(FormattedText("%s = %s %s", key.c_str(), QuotedExcerpt(value).c_str(),
                                        NumberFaultText(fault, range).c_str()));
        }
        field = static_cast<std::remove_reference_t<decltype(field)>>(bits);
        return true;
    };
    while (ReadXfsTextPiece(text, position, piece)) {
        SplitPiece(piece, key, value);
        if (!key.empty() && key[0] == '[') {
            current_struct = &definitions.structs.emplace_back();
            current_struct->members.reserve(CountXfsMembers(text, position));
            member = nullptr;
        } else if (current_struct == nullptr) {
            if (EqualsIgnoreCase(key, "version")) {
                version_seen = true;
                if (!number(kBitsOf16, header.version)) return false;
            }
            if (EqualsIgnoreCase(key, "type") && !number(kBitsOf16, header.type)) return false;
            if (EqualsIgnoreCase(key, "int1") && !number(kBitsOf32, header.int1)) return false;
            if (EqualsIgnoreCase(key, "int2") && !number(kBitsOf32, header.int2)) return false;
        } else if (EqualsIgnoreCase(key, "Name")) {
            member = &current_struct->members.emplace_back();
            if (value.find('\0') != std::string::npos)
                return refuse("the name holds a zero byte, which ends it there");
            member->name = value;
        } else if (member == nullptr) {
            if (EqualsIgnoreCase(key, "Hash") && !number(kBitsOf32, current_struct->hash)) return false;
            if (EqualsIgnoreCase(key, "int1") && !number(kBitsOf32, current_struct->int1)) return false;
        } else if (EqualsIgnoreCase(key, "Type")) {
            const std::optional<std::uint8_t> type = XfsTypeFromName(value);
            if (!type) {
                messages.push_back(
                    FormattedText("Error: Could not identify XFS var type %s\n", value.c_str()));
                return refuse(FormattedText("Type = %s names no XFS type", QuotedExcerpt(value).c_str()));
            }
            member->type = *type;
        } else if (EqualsIgnoreCase(key, "unknown")) {
            if (!number(kBitsOf8, member->unknown)) return false;
        } else if (EqualsIgnoreCase(key, "Size")) {
            if (!number(kBitsOf32, member->Size)) return false;
        } else if (EqualsIgnoreCase(key, "int1")) {
            if (!number(kBitsOf32, member->int1)) return false;
        } else if (EqualsIgnoreCase(key, "int2")) {
            if (!number(kBitsOf32, member->int2)) return false;
        } else if (EqualsIgnoreCase(key, "int3")) {
            if (!number(kBitsOf32, member->int3)) return false;
        } else if (EqualsIgnoreCase(key, "short1")) {
            if (!number(kBitsOf16, member->short1)) return false;
        }
    }
    header.structCount = static_cast<std::uint32_t>(definitions.structs.size());
    return CheckXfsTextVersion(definitions, version_seen, text_path, messages);
}

std::vector<std::uint8_t> LayOutXfsHead(const XfsDefinitions& definitions) {
    const XfsHeader& header = definitions.header;
    const std::vector<XfsStructRecord>& structs = definitions.structs;
    const std::size_t count = structs.size();

    std::vector<std::uint32_t> struct_offsets(count);
    std::size_t end_of_records = 4 * count;
    for (std::size_t i = 0; i < count; ++i) {
        struct_offsets[i] = static_cast<std::uint32_t>(end_of_records);
        end_of_records += StructRecordSize(structs[i], header.version);
    }

    // Each name is stored once, at the offset of its first member; equal means equal bytes.
    std::string names;
    std::unordered_map<std::string_view, std::uint32_t> name_offsets;
    std::vector<std::vector<std::uint32_t>> member_name_offsets(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (const XfsMemberRecord& member : structs[i].members) {
            const auto [found, added] = name_offsets.try_emplace(
                member.name, static_cast<std::uint32_t>(end_of_records + names.size()));
            if (added) {
                names += member.name;
                names += '\0';
            }
            member_name_offsets[i].push_back(found->second);
        }
    }
    const std::size_t data_offset = (end_of_records + names.size() + 3) / 4 * 4;

    std::vector<std::uint8_t> file;
    file.reserve(24 + data_offset);
    ByteWriter out(file);
    out.U32(kXfsMagic);
    out.U16(header.version);
    out.U16(header.type);
    // 6: no int1 or int2; 9 and 265: int1; 15 and any other version: both.
    if (header.version != 6) {
        const bool two_fields = !WritesStructInt1(header.version);
        out.U32(header.int1);
        if (two_fields) out.U32(header.int2);
    }
    out.U32(static_cast<std::uint32_t>(count));
    out.U32(static_cast<std::uint32_t>(data_offset));
    const std::size_t header_size = file.size();

    for (const std::uint32_t offset : struct_offsets) out.U32(offset);
    for (std::size_t i = 0; i < count; ++i) {
        const XfsStructRecord& record = structs[i];
        out.U32(record.hash);
        if (WritesStructInt1(header.version)) out.U32(record.int1);
        out.U32(static_cast<std::uint32_t>(record.members.size()));
        for (std::size_t m = 0; m < record.members.size(); ++m) {
            const XfsMemberRecord& member = record.members[m];
            out.U32(member_name_offsets[i][m]);
            out.U8(member.type);
            out.U8(member.unknown);
            out.U32(member.Size);
            out.U32(member.int1);
            out.U32(member.int2);
            out.U32(member.int3);
            out.U16(member.short1);
        }
    }
    file.insert(file.end(), names.begin(), names.end());
    file.resize(header_size + data_offset, 0);
    return file;
}

std::optional<XfsRebuilt> RebuildXfs(std::string_view text, std::string_view xml, const std::string& path,
                                     XfsMessages& messages) {
    XfsDefinitions definitions;
    if (!ReadXfsText(text, path + ".txt", definitions, messages)) return std::nullopt;
    XfsRebuilt file;
    if (!ReadXfsXml(xml, definitions.structs, path + ".xml", path, file.values, messages))
        return std::nullopt;
    file.head = LayOutXfsHead(definitions);
    file.definitions = std::move(definitions);
    return file;
}

std::optional<std::string> XfsReadBackFault(const XfsRebuilt& file) {
    XfsDefinitions read;
    XfsMessages messages;
    // The reader's own lines name the file "rebuilt"; their cause is what is kept.
    const auto cause = [&messages]() {
        return MessageAsCause(messages.empty() ? std::string_view() : std::string_view(messages.front()),
                              "refused");
    };
    if (!ReadXfsDefinitions(file.head, false, "rebuilt", read, messages)) return cause();
    const XfsDefinitions& given = file.definitions;
    const XfsHeader &h = read.header, &g = given.header;
    if (h.version != g.version || h.type != g.type || h.int1 != g.int1 || h.int2 != g.int2)
        return std::string("its header reads back with other values");
    if (read.structs.size() != given.structs.size())
        return FormattedText("it reads back with %u structs, not %u",
                             static_cast<unsigned>(read.structs.size()),
                             static_cast<unsigned>(given.structs.size()));
    for (std::size_t i = 0; i < read.structs.size(); ++i) {
        if (read.structs[i] != given.structs[i])
            return FormattedText("[STRUCT%04u] reads back with other values", static_cast<unsigned>(i));
    }
    if (h.dataOffset + read.headerSize != file.head.size())
        return std::string("its values do not start where its header says");
    if (CheckXfsValues(read, file.values, "rebuilt", messages) != XfsXmlStatus::kWritten) return cause();
    return std::nullopt;
}
