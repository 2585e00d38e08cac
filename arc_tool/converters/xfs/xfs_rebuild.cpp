/*
 * Lays out the head of a narrow-layout XFS file from its definitions, rebuilds a whole file from
 * its text and XML side files, and checks the result by reading it back. RebuildXfs runs the text
 * reader, then the XML reader against the parsed structs, then LayOutXfsHead. XfsReadBackFault
 * passes the head through ReadXfsDefinitions and the value block through CheckXfsValues, then
 * compares what comes back with what the text gave.
 */
#include "arc_tool/converters/xfs/xfs_rebuild.h"

#include <type_traits>
#include <unordered_map>

#include "arc_tool/byte_order.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/xfs/xfs_reader.h"
#include "arc_tool/converters/xfs/xfs_xml_reader.h"
#include "arc_tool/converters/xfs/xfs_xml_writer.h"
#include "arc_tool/text_bytes.h"

namespace {

// A 4-byte hash and member count, 24 bytes per member, and 4 more when the version's struct
// records hold int1. Three members without int1 give 8 + 72 = 80.
std::size_t StructRecordSize(const XfsStructRecord& record, std::uint16_t version) {
    return 8 + kXfsMemberRecordSize * record.members.size() + (XfsStructRecordHoldsInt1(version) ? 4 : 0);
}

// Appends integers little-endian, low byte first: U32(0x534658) appends 58 46 53 00.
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

std::vector<std::uint8_t> LayOutXfsHead(const XfsDefinitions& definitions) {
    const XfsHeader& header = definitions.header;
    const std::vector<XfsStructRecord>& structs = definitions.structs;
    const std::size_t count = structs.size();

    std::vector<std::uint32_t> struct_offsets(count);
    // Struct offsets count from the end of the header and start after the offset table. Two
    // structs of 80 and 32 bytes get offsets 8 and 88, and the records end at 120.
    std::size_t end_of_records = 4 * count;
    for (std::size_t i = 0; i < count; ++i) {
        struct_offsets[i] = static_cast<std::uint32_t>(end_of_records);
        end_of_records += StructRecordSize(structs[i], header.version);
    }

    // Each name is stored once, at the offset of its first member; equal means equal bytes.
    std::string names;
    // The keys view the member names inside definitions, which outlive the map. try_emplace keeps
    // the first offset for a repeated name, so later members with that name share it.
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
    // Rounded up to a multiple of 4: records ending at 120 plus 13 name bytes give 136.
    const std::size_t data_offset = (end_of_records + names.size() + 3) / 4 * 4;

    std::vector<std::uint8_t> file;
    // 24 is the largest header size any version writes.
    file.reserve(24 + data_offset);
    ByteWriter out(file);
    out.U32(kXfsMagic);
    out.U16(header.version);
    out.U16(header.type);
    // 6: no int1 or int2; 9 and 265: int1; 15 and any other version: both.
    if (header.version != 6) {
        const bool two_fields = !XfsStructRecordHoldsInt1(header.version);
        out.U32(header.int1);
        if (two_fields) out.U32(header.int2);
    }
    out.U32(static_cast<std::uint32_t>(count));
    out.U32(static_cast<std::uint32_t>(data_offset));
    // Measured after writing, so the header size follows whichever fields the version wrote.
    const std::size_t header_size = file.size();

    for (const std::uint32_t offset : struct_offsets) out.U32(offset);
    for (std::size_t i = 0; i < count; ++i) {
        const XfsStructRecord& record = structs[i];
        out.U32(record.hash);
        if (XfsStructRecordHoldsInt1(header.version)) out.U32(record.int1);
        out.U32(static_cast<std::uint32_t>(record.members.size()));
        for (std::size_t m = 0; m < record.members.size(); ++m) {
            const XfsMemberRecord& member = record.members[m];
            // Member records are always 24 bytes, the narrow layout that the reader reads when
            // wide is false.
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
    // Zero bytes pad the names up to data_offset, so the value block starts at header_size +
    // data_offset.
    file.resize(header_size + data_offset, 0);
    return file;
}

std::optional<XfsRebuilt> RebuildXfs(std::string_view text, std::string_view xml, const std::string& path,
                                     XfsMessages& messages) {
    XfsDefinitions definitions;
    // The text is read first because the XML is read against its struct definitions. The
    // definitions are moved into the result only after LayOutXfsHead has used them.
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
    // The head is read as narrow, the layout LayOutXfsHead writes.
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
        // The defaulted comparison covers hash, int1 and every member field, including the name.
        if (read.structs[i] != given.structs[i])
            return FormattedText("[STRUCT%04u] reads back with other values", static_cast<unsigned>(i));
    }
    // The value block must begin exactly where the head ends.
    if (h.dataOffset + read.headerSize != file.head.size())
        return std::string("its values do not start where its header says");
    // The values are checked against the definitions as read back, not as given, and must come out
    // kWritten.
    if (CheckXfsValues(read, file.values, "rebuilt", messages) != XfsXmlStatus::kWritten) return cause();
    return std::nullopt;
}
