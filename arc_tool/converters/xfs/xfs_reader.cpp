/*
 * Reads the header and struct definitions of an XFS file through an XfsCursor, checking every
 * offset and count against the resource size, and writes them out as the text side file.
 * ReadXfsDefinitions first reads the version to learn the header size. It then reads the header,
 * the struct offset table, each struct record and its member records, resolving member names
 * relative to the end of the header. On any failure it logs one line and returns false, leaving
 * definitions partly filled. XfsText prints those definitions in the key = value form that the
 * text reader parses.
 */
#include "arc_tool/converters/xfs/xfs_reader.h"

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/xfs/xfs_cursor.h"

namespace {

// Only this version stores an int1 in each struct record.
constexpr std::uint16_t kVersionWithStructInt1 = 265;

// The data offset is read as 4 bytes in both layouts. For the three known versions, the bytes read
// match XfsHeaderSize: 16 for 6, 20 for 265 and 24 for 15.
bool ReadHeader(XfsCursor& in, XfsHeader& header) {
    std::uint32_t magic = 0, data_offset = 0;
    if (!in.U32(magic) || !in.U16(header.version) || !in.U16(header.type)) return false;
    if (header.version != 6 && !in.U32(header.int1)) return false;
    if (header.version == 15 && !in.U32(header.int2)) return false;
    if (!in.U32(header.structCount) || !in.U32(data_offset)) return false;
    header.dataOffset = data_offset;
    return true;
}

// A narrow record is a 4-byte name offset, type, unknown, four 4-byte fields and short1: 24 bytes.
// In the wide layout the 8-byte fields make 44 bytes read, and the seek skips the rest of the 80.
bool ReadMember(XfsCursor& in, std::size_t header_size, XfsMemberRecord& member) {
    const std::size_t start = in.Position();
    std::uint64_t name_offset = 0;
    if (!in.ReadXfsOffset(name_offset) || !in.U8(member.type) || !in.U8(member.unknown) ||
        !in.WideField(member.Size) || !in.WideField(member.int1) || !in.WideField(member.int2) ||
        !in.WideField(member.int3) || !in.U16(member.short1)) {
        return false;
    }
    if (in.Wide() && !in.Seek(start + kXfsWideMemberRecordSize)) return false;
    std::string_view name;
    // The first test keeps header_size + name_offset from wrapping around. The name is looked up
    // from the start of the resource, since name offsets count from the end of the header.
    if (name_offset > in.Size() || !in.Bytes().CString(header_size + name_offset, name)) {
        member.name.clear();
        return false;
    }
    member.name.assign(name);
    return true;
}

}  // namespace

bool ReadXfsDefinitions(std::span<const std::uint8_t> data, bool wide, const std::string& name,
                        XfsDefinitions& definitions, XfsMessages& messages) {
    XfsCursor in(data, wide);
    const auto damaged = [&](const std::string& what) {
        messages.push_back(XfsDamageMessage(name, what));
        return false;
    };
    std::uint16_t version = 0;
    // The version at offset 4 decides the header size, so it is read before the header itself. An
    // unknown version gets its own message instead of the damage line.
    if (!in.Seek(4) || !in.U16(version)) return damaged("the header is cut short");
    const std::optional<std::size_t> header_size = XfsHeaderSize(version);
    if (!header_size) {
        messages.push_back(
            FormattedText("Error: Unrecognized XFS version %i in file %s\n", version, name.c_str()));
        return false;
    }
    XfsHeader& header = definitions.header;
    in.Seek(0);
    if (!ReadHeader(in, header)) return damaged("the header is cut short");
    definitions.headerSize = *header_size;

    const std::size_t offset_size = wide ? 8 : 4;
    // The table is checked to fit before structCount sizes a vector, so a damaged count fails
    // here. It also means the unchecked offset reads below stay inside the resource.
    if (!in.Bytes().HasItems(in.Position(), header.structCount, offset_size)) {
        return damaged("the struct offset table runs past the end of the file");
    }
    std::vector<std::uint64_t> offsets(header.structCount);
    for (std::uint64_t& offset : offsets) in.ReadXfsOffset(offset);

    definitions.structs.assign(header.structCount, XfsStructRecord{});
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        XfsStructRecord& record = definitions.structs[i];
        std::uint64_t member_count = 0;
        // Struct offsets also count from the end of the header. For example, a 16-byte header and
        // an offset of 8 put the record at byte 24.
        if (offsets[i] > in.Size() || !in.Seek(*header_size + offsets[i]) || !in.WideField(record.hash) ||
            (version == kVersionWithStructInt1 && !in.WideField(record.int1)) ||
            !in.ReadXfsOffset(member_count)) {
            return damaged(FormattedText("struct %u lies outside the file", static_cast<unsigned>(i)));
        }
        const std::size_t record_size = wide ? kXfsWideMemberRecordSize : kXfsMemberRecordSize;
        // The member records are checked to fit before member_count sizes the vector, using the
        // record size of the layout in use.
        if (!in.Bytes().HasItems(in.Position(), member_count, record_size)) {
            return damaged(FormattedText("the members of struct %u run past the end of the file",
                                         static_cast<unsigned>(i)));
        }
        record.members.resize(static_cast<std::size_t>(member_count));
        for (std::size_t m = 0; m < record.members.size(); ++m) {
            XfsMemberRecord& member = record.members[m];
            if (!ReadMember(in, *header_size, member)) {
                return damaged(FormattedText("the name of member %u of struct %u lies outside the file",
                                             static_cast<unsigned>(m), static_cast<unsigned>(i)));
            }
            // Types 73 to 255 are refused here, so XfsText can index kXfsTypeNames with any member
            // type.
            if (member.type >= kXfsTypeNames.size()) {
                return damaged(
                    FormattedText("member %s of struct %u has the type number %u, which has no name",
                                  member.name.c_str(), static_cast<unsigned>(i), member.type));
            }
        }
    }
    return true;
}

std::string XfsText(const XfsDefinitions& definitions) {
    const XfsHeader& header = definitions.header;
    std::string text;
    // The first line names the text format as version 1 ("XFS (v1)"); the text reader looks for a
    // digit after the "v".
    AppendFormatted(text, "XFS (v%i)\r\n", 1);
    AppendFormatted(text, "version = %u\r\n", header.version);
    AppendFormatted(text, "type = %u\r\n", header.type);
    // int1 is written even for version 6, where it is 0. int2 and the optional struct and member
    // fields are written only when nonzero, and the text reader leaves any absent ones at 0.
    AppendFormatted(text, "int1 = %i\r\n", static_cast<std::int32_t>(header.int1));
    if (header.int2 != 0) AppendFormatted(text, "int2 = %i\r\n", static_cast<std::int32_t>(header.int2));
    AppendFormatted(text, "structCount = %i\r\n", static_cast<std::int32_t>(header.structCount));
    // startOffset is the absolute position of the value block: version 15 with a data offset of
    // 1000 prints 1024.
    AppendFormatted(text, "startOffset = %i\r\n",
                    static_cast<std::int32_t>(header.dataOffset + definitions.headerSize));
    for (std::size_t i = 0; i < definitions.structs.size(); ++i) {
        const XfsStructRecord& record = definitions.structs[i];
        AppendFormatted(text, "\r\n[STRUCT%04i]\r\n", static_cast<int>(i));
        // Printed as signed, so a hash of 0xFFFFFFFF shows as -1.
        AppendFormatted(text, "Hash = %i\r\n", static_cast<std::int32_t>(record.hash));
        if (record.int1 != 0) AppendFormatted(text, "int1 = %i\r\n", static_cast<std::int32_t>(record.int1));
        for (const XfsMemberRecord& member : record.members) {
            AppendFormatted(text, "Name = %s; Type = %s; unknown = %u; Size = %u", member.name.c_str(),
                            kXfsTypeNames[member.type].data(), member.unknown, member.Size);
            if (member.int1 != 0) AppendFormatted(text, "; int1 = %u", member.int1);
            if (member.int2 != 0) AppendFormatted(text, "; int2 = %u", member.int2);
            if (member.int3 != 0) AppendFormatted(text, "; int3 = %u", member.int3);
            if (member.short1 != 0) AppendFormatted(text, "; short1 = %u", member.short1);
            text += "\r\n";
        }
    }
    return text;
}
