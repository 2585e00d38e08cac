/*
 * Lists a MOD model's header and its 48-byte mesh records as CRLF "key = value" text, and writes
 * two mesh fields back into the model from edited text. ListModHeader reads every field through
 * the offset tables below, after checking that the header and the whole mesh table lie inside the
 * data. ApplyModText walks the edited text section by section and changes only Material_Index and
 * Level_of_Detail_Index, in place in the caller's buffer, recording each change. ModReadBackFault
 * then rereads those recorded changes from the same buffer, so it is called after ApplyModText and
 * before the model is saved.
 */
#include "arc_tool/converters/mod/mod_text.h"

#include <algorithm>
#include <cstring>

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/resource_bytes.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/converters/text_numbers.h"
#include "arc_tool/text_bytes.h"

namespace {

// The kind sets both how many bytes are read and how the value is printed.
enum class ModField { s16, s32, u32, byte, f32 };

// One listed field: its text key, its byte offset from the start of the header or record, and its
// kind.
struct ModFieldRow {
    const char* key;
    std::uint8_t offset;
    ModField kind;
};

// The header fields in offset order; bytes 0-3 are not read.
constexpr ModFieldRow kHeaderFields[] = {
    {"Version", 4, ModField::s16},
    {"BoneCount", 6, ModField::s16},
    {"MeshCount", 8, ModField::s16},
    {"MaterialCount", 10, ModField::s16},
    {"VertCount", 12, ModField::s32},
    {"FaceNum", 16, ModField::s32},
    {"EdgeNum", 20, ModField::s32},
    {"VertexBufferSize", 24, ModField::s32},
    {"unk1", 28, ModField::s32},
    {"GroupsCount", 32, ModField::s32},
    {"BoneOffset", 36, ModField::s32},
    {"GroupsOffset", 40, ModField::s32},
    {"MaterialOffset", 44, ModField::s32},
    {"MeshOffset", 48, ModField::s32},
    {"VertOffset", 52, ModField::s32},
    {"FaceOffset", 56, ModField::s32},
    {"FileSize", 60, ModField::s32},
    {"BoundingSphere0", 64, ModField::f32},
    {"BoundingSphere1", 68, ModField::f32},
    {"BoundingSphere2", 72, ModField::f32},
    {"BoundingSphere3", 76, ModField::f32},
    {"BoundingBoxMin0", 80, ModField::f32},
    {"BoundingBoxMin1", 84, ModField::f32},
    {"BoundingBoxMin2", 88, ModField::f32},
    {"BoundingBoxMin3", 92, ModField::f32},
    {"BoundingBoxMax0", 96, ModField::f32},
    {"BoundingBoxMax1", 100, ModField::f32},
    {"BoundingBoxMax2", 104, ModField::f32},
    {"BoundingBoxMax3", 108, ModField::f32},
    {"unk2", 112, ModField::s32},
    {"unk3", 116, ModField::s32},
    {"unk4", 120, ModField::s32},
    {"unk5", 124, ModField::s32},
};

// The fields of one 48-byte mesh record, in the order of the text (Material_Index is not
// aligned).
constexpr ModFieldRow kMeshFields[] = {
    {"MeshType", 0, ModField::s16},
    {"VertexCount", 2, ModField::s16},
    {"Group_Index", 4, ModField::byte},
    {"Material_Index", 5, ModField::s16},
    {"Level_of_Detail_Index", 7, ModField::byte},
    {"_class", 8, ModField::byte},
    {"mesh_class", 9, ModField::byte},
    {"Vertex_Stride", 10, ModField::byte},
    {"Render_Mode", 11, ModField::byte},
    {"Vertex_Position", 12, ModField::u32},
    {"Vertex_Offset", 16, ModField::u32},
    {"Vertex_Format", 20, ModField::u32},
    {"Face_Position", 24, ModField::u32},
    {"Face_Count", 28, ModField::u32},
    {"Face_Offset", 32, ModField::u32},
    {"bone_id_start", 36, ModField::byte},
    {"unique_boneids", 37, ModField::byte},
    {"Mesh_Index", 38, ModField::s16},
    {"Min_Index", 40, ModField::s16},
    {"Max_Index", 42, ModField::s16},
    {"Hash", 44, ModField::u32},
};

// Offsets into the header (count, table offset) and into one mesh record; the last two must match
// the Material_Index and Level_of_Detail_Index rows of kMeshFields.
constexpr std::size_t kMeshCountAt = 8;
constexpr std::size_t kMeshOffsetAt = 48;
constexpr std::size_t kMaterialIndexAt = 5;
constexpr std::size_t kLevelOfDetailAt = 7;

// Reads the field at base plus the row's offset; s16 and s32 are cast to signed, so bytes FF FF
// list as -1 for an s16, while u32 fields print unsigned.
void AppendField(std::string& out, const ResourceBytes& bytes, std::size_t base, const ModFieldRow& row) {
    const std::size_t at = base + row.offset;
    switch (row.kind) {
        case ModField::s16:
            AppendFormatted(out, "%s = %i\r\n", row.key, static_cast<std::int16_t>(bytes.U16(at)));
            break;
        case ModField::s32:
            AppendFormatted(out, "%s = %i\r\n", row.key, static_cast<std::int32_t>(bytes.U32(at)));
            break;
        case ModField::u32:
            AppendFormatted(out, "%s = %u\r\n", row.key, static_cast<unsigned>(bytes.U32(at)));
            break;
        case ModField::byte:
            AppendFormatted(out, "%s = %i\r\n", row.key, static_cast<int>(bytes.U8(at)));
            break;
        case ModField::f32:
            AppendFormatted(out, "%s = %f\r\n", row.key, static_cast<double>(bytes.F32(at)));
            break;
    }
}

struct MeshTable {
    std::int64_t offset = 0;  // from the start of the model
    std::int64_t count = 0;   // 0 when the header's count is 0 or less
};

// The offset is read as signed 32 bits, so one with its top bit set turns negative and MeshInside
// refuses it; a count of 0xFFFF reads as -1 and is clamped to 0 meshes.
MeshTable ReadMeshTable(const ResourceBytes& bytes) {
    MeshTable table;
    table.offset = static_cast<std::int32_t>(bytes.U32(kMeshOffsetAt));
    table.count = std::max<std::int64_t>(0, static_cast<std::int16_t>(bytes.U16(kMeshCountAt)));
    return table;
}

// True when mesh number n (from 1) lies wholly inside the model.
bool MeshInside(const ResourceBytes& bytes, const MeshTable& table, std::int64_t n) {
    // Records follow one another, e.g. offset 512 and n = 3 give start 512 + 2 * 48 = 608.
    const std::int64_t start = table.offset + (n - 1) * static_cast<std::int64_t>(kModMeshRecordSize);
    // The negative check comes first because a negative start cast to unsigned would wrap to a
    // huge value.
    return start >= 0 && bytes.Has(static_cast<std::uint64_t>(start), kModMeshRecordSize);
}

}  // namespace

ModListing ListModHeader(std::span<const std::uint8_t> model, std::string_view name) {
    ModListing listing;
    const ResourceBytes bytes(model, false);
    // The whole header must be present before any field is read from it.
    if (!bytes.Has(0, kModHeaderSize)) {
        listing.error =
            FormattedText("Error: %s is too short for a MOD header.\n", std::string(name).c_str());
        return listing;
    }
    const MeshTable table = ReadMeshTable(bytes);
    // Checking only the first and last record is enough: the records are contiguous, so every
    // record between them is inside too.
    if (table.count > 0 && (!MeshInside(bytes, table, 1) || !MeshInside(bytes, table, table.count))) {
        listing.error = FormattedText("Error: The mesh table of %s reaches past the end of the MOD file.\n",
                                      std::string(name).c_str());
        return listing;
    }

    std::string& out = listing.text;
    // ApplyModText requires the first line to begin with "MOD" and looks for the version in it.
    out = "MOD (v1)\r\n";
    for (const ModFieldRow& row : kHeaderFields) AppendField(out, bytes, 0, row);
    out += "\r\n";
    for (std::int64_t n = 1; n <= table.count; ++n) {
        // Not negative, because MeshInside accepted record 1.
        const auto base =
            static_cast<std::size_t>(table.offset + (n - 1) * static_cast<std::int64_t>(kModMeshRecordSize));
        // Mesh 7 is headed [MESH0007]; MeshSectionNumber reads that number back.
        AppendFormatted(out, "[MESH%04i]\r\n", static_cast<int>(n));
        for (const ModFieldRow& row : kMeshFields) AppendField(out, bytes, base, row);
        out += "\r\n";
    }
    listing.ok = true;
    return listing;
}

// Any line containing "[MESH" counts as a section line; after leading blanks are dropped, the text
// is cut at ']' and the part after the first five characters is parsed, e.g. "  [MESH0012]" gives
// 12.
std::optional<std::int32_t> MeshSectionNumber(std::string_view line) {
    if (line.find("[MESH") == std::string_view::npos) return std::nullopt;
    // As an indented key line is read, so is an indented section line.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    line = line.substr(0, line.find(']'));
    // "[MESH]" has nothing after the five characters and gives 0, which ApplyModText passes over.
    return line.size() > 5 ? ParseDecimal(line.substr(5)) : 0;
}

ModUpdate ApplyModText(std::string_view text, std::span<std::uint8_t> model, std::string_view text_path) {
    ModUpdate update;
    const std::string path(text_path);
    // The byte order mark has to go before the magic check, or "MOD" would not be at the start.
    text = WithoutByteOrderMark(text);
    std::size_t position = 0;
    std::string line;
    ReadModTextLine(text, position, line);
    if (line.compare(0, 3, "MOD") != 0) {
        update.messages.push_back(FormattedText("Magic is not as expected in %s\n", path.c_str()));
        return update;
    }
    // A missing version only warns; reading continues as version 1.
    if (!HasSideTextVersion(line)) {
        update.messages.push_back(
            FormattedText("Failed to acquire version number for %s. Assuming version 1.\n", path.c_str()));
    }
    const ResourceBytes bytes(model, false);
    // The mesh table is read from the header, so the header must be whole first.
    if (!bytes.Has(0, kModHeaderSize)) {
        update.messages.push_back(
            FormattedText("Error: The model of %s is too short for a MOD header.\n", path.c_str()));
        return update;
    }
    const MeshTable table = ReadMeshTable(bytes);

    // Null before the first section and inside any refused section, so their key lines are
    // skipped.
    std::uint8_t* record = nullptr;  // the current mesh, when there is one
    std::int32_t mesh = 0;
    while (ReadModTextLine(text, position, line)) {
        if (const std::optional<std::int32_t> section = MeshSectionNumber(line)) {
            // Reset at every section so the lines of a refused section never land in the mesh
            // before it.
            record = nullptr;
            const std::int32_t n = *section;
            // A section numbered 0, or with no number, is passed over without a message.
            if (n <= 0) continue;
            // For example a model with 3 meshes and a [MESH0004] section.
            if (n > table.count) {
                update.messages.push_back(FormattedText(
                    "Warning: [MESH%04i] in %s is beyond the model's %i meshes; its lines are passed over.\n",
                    static_cast<int>(n), path.c_str(), static_cast<int>(table.count)));
            } else if (!MeshInside(bytes, table, n)) {
                update.messages.push_back(FormattedText(
                    "Warning: [MESH%04i] in %s lies outside the model's data; its lines are passed over.\n",
                    static_cast<int>(n), path.c_str()));
            } else {
                // Points straight into the caller's buffer; values are written through it as each
                // line is read.
                record =
                    model.data() + table.offset + (n - 1) * static_cast<std::int64_t>(kModMeshRecordSize);
                mesh = n;
            }
            continue;
        }
        if (record == nullptr) continue;
        // The whole key and value are taken before the line is moved into the split, so a
        // difference between them and the split parts shows extra words.
        const std::string whole_key(SideTextWholeKey(line)), whole_value(SideTextWholeValue(line));
        const SideTextField field = SplitSideTextField(std::move(line));
        const bool material = EqualsIgnoreCase(field.key, "Material_Index");
        // Every other listed field is left unchanged; only these two keys are written.
        if (!material && !EqualsIgnoreCase(field.key, "Level_of_Detail_Index")) continue;
        // A key whose whole text differs from its split key stops the update.
        if (whole_key != field.key) {
            update.messages.push_back(
                FormattedText("Error: %s, [MESH%04i]: \"%s\" names no line of the model's text (a key is one "
                              "word). The model stays as it was.\n",
                              path.c_str(), static_cast<int>(mesh), QuotedExcerpt(whole_key).c_str()));
            return update;
        }
        // Returns a copy of the update with the message added, so one call both records the
        // refusal and ends the function.
        const auto refuse = [&](const std::string& what) {
            update.messages.push_back(
                FormattedText("Error: %s, [MESH%04i]: the value of %s (\"%s\") %s. The model stays as it was.\n",
                              path.c_str(), static_cast<int>(mesh), field.key.c_str(),
                              QuotedExcerpt(whole_value).c_str(), what.c_str()));
            return update;
        };
        if (whole_value != field.value) return refuse("holds more than one word");
        // Material_Index gets 16 bits and Level_of_Detail_Index 8, so for example 300 is refused
        // for the level of detail.
        const NumberRange range = material ? kBitsOf16 : kBitsOf8;
        std::uint64_t bits = 0;
        const NumberFault fault = ReadWholeNumber(field.value, NumberBase::kDecimal, range, bits);
        if (fault != NumberFault::kNone) return refuse(NumberFaultText(fault, range));
        const std::size_t at = material ? kMaterialIndexAt : kLevelOfDetailAt;
        // Stored low byte first, one byte at a time, since Material_Index sits at the unaligned
        // offset 5: 258 gives 0x02 then 0x01.
        record[at] = static_cast<std::uint8_t>(bits);
        if (material) record[at + 1] = static_cast<std::uint8_t>(bits >> 8);
        // The offset is from the start of the model, as ModReadBackFault rereads it.
        const auto offset = static_cast<std::size_t>(record - model.data()) + at;
        // The number as the text gives it; within the range it fits 32 bits.
        const ModFieldEdit edit{offset, material ? std::size_t{2} : std::size_t{1}, ParseDecimal(field.value),
                                mesh, material ? "Material_Index" : "Level_of_Detail_Index"};
        // Offsets are unique per mesh and field, so a match means the same key twice under one
        // section; by then the byte has already been overwritten, and UpdateModFromText saves
        // nothing when ok is false.
        const auto same = std::find_if(update.edits.begin(), update.edits.end(),
                                       [offset](const ModFieldEdit& e) { return e.offset == offset; });
        if (same != update.edits.end()) {
            // Given twice for one mesh: one of the two would be lost.
            update.messages.push_back(
                FormattedText("Error: %s, [MESH%04i]: %s is given twice. The model stays as it was.\n",
                              path.c_str(), static_cast<int>(mesh), field.key.c_str()));
            return update;
        }
        update.edits.push_back(edit);
    }
    // Set only when every line has been read without a refusal.
    update.ok = true;
    return update;
}

// For each recorded edit, rereads its one or two bytes and accepts the given value if it equals
// either the unsigned or the sign-extended reading; -1 given for a level of detail reads back as
// 255 unsigned and -1 signed, so it passes.
std::optional<std::string> ModReadBackFault(std::span<const std::uint8_t> model, const ModUpdate& update) {
    const ResourceBytes bytes(model, false);
    for (const ModFieldEdit& edit : update.edits) {
        // An edit whose bytes are not all inside the model is reported by its mesh number.
        if (!bytes.Has(edit.offset, edit.width)) {
            return FormattedText("[MESH%04i] lies outside the model", static_cast<int>(edit.mesh));
        }
        // The field is listed as a signed s16 or an unsigned byte; its bits may have been given
        // either way.
        const std::uint32_t field = edit.width == 2 ? bytes.U16(edit.offset) : bytes.U8(edit.offset);
        const std::int64_t as_signed = edit.width == 2 ? std::int64_t{static_cast<std::int16_t>(field)}
                                                       : std::int64_t{static_cast<std::int8_t>(field)};
        // The message shows the signed reading next to the value the text gave.
        if (edit.value != std::int64_t{field} && edit.value != as_signed) {
            return FormattedText("%s of [MESH%04i] reads back as %lld, not %lld", edit.key,
                                 static_cast<int>(edit.mesh), static_cast<long long>(as_signed),
                                 static_cast<long long>(edit.value));
        }
    }
    // No fault: every edit reads back as given.
    return std::nullopt;
}
