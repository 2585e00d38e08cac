#include "arc_tool/converters/xfs/xfs_rebuild.h"

#include <unordered_map>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/xfs/xfs_xml_reader.h"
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
    std::string key, value;
    while (ReadXfsTextPiece(text, position, piece)) {
        SplitPiece(piece, key, value);
        const std::uint32_t number = ParseTextNumber(value);
        if (!key.empty() && key[0] == '[') {
            current_struct = &definitions.structs.emplace_back();
            current_struct->members.reserve(CountXfsMembers(text, position));
            member = nullptr;
        } else if (current_struct == nullptr) {
            if (EqualsIgnoreCase(key, "version")) header.version = static_cast<std::uint16_t>(number);
            if (EqualsIgnoreCase(key, "type")) header.type = static_cast<std::uint16_t>(number);
            if (EqualsIgnoreCase(key, "int1")) header.int1 = number;
            if (EqualsIgnoreCase(key, "int2")) header.int2 = number;
        } else if (EqualsIgnoreCase(key, "Name")) {
            member = &current_struct->members.emplace_back();
            member->name = value;
        } else if (member == nullptr) {
            if (EqualsIgnoreCase(key, "Hash")) current_struct->hash = number;
            if (EqualsIgnoreCase(key, "int1")) current_struct->int1 = number;
        } else if (EqualsIgnoreCase(key, "Type")) {
            const std::optional<std::uint8_t> type = XfsTypeFromName(value);
            if (!type)
                messages.push_back(
                    FormattedText("Error: Could not identify XFS var type %s\n", value.c_str()));
            member->type = type.value_or(0);
        } else if (EqualsIgnoreCase(key, "unknown")) {
            member->unknown = static_cast<std::uint8_t>(number);
        } else if (EqualsIgnoreCase(key, "Size")) {
            member->Size = number;
        } else if (EqualsIgnoreCase(key, "int1")) {
            member->int1 = number;
        } else if (EqualsIgnoreCase(key, "int2")) {
            member->int2 = number;
        } else if (EqualsIgnoreCase(key, "int3")) {
            member->int3 = number;
        } else if (EqualsIgnoreCase(key, "short1")) {
            member->short1 = static_cast<std::uint16_t>(number);
        }
    }
    header.structCount = static_cast<std::uint32_t>(definitions.structs.size());
    return true;
}

std::vector<std::uint8_t> LayOutXfsHead(const XfsDefinitions& definitions, XfsMessages& messages) {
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
        if (two_fields && header.version != 15) {
            messages.push_back("Warning: Unfamiliar XFS version. Assuming v15 size.\n");
        }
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
    file.head = LayOutXfsHead(definitions, messages);
    return file;
}
