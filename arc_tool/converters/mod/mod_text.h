// The text form of a MOD model's header and mesh records, and the write-back of the two mesh
// fields that the text may change (Material_Index and Level_of_Detail_Index).
//
// Models are little-endian (pc). The model itself (vertices, faces, bones) is not converted.
// The listing refuses a model whose 128-byte header or mesh table reaches past the end of the
// data; the write-back never touches bytes outside the model.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kModHeaderSize = 128;
inline constexpr std::size_t kModMeshRecordSize = 48;

struct ModListing {
    bool ok = false;
    std::string text;   // the whole text, "\r\n" line ends
    std::string error;  // the message when not ok, naming the model by name
};

ModListing ListModHeader(std::span<const std::uint8_t> model, std::string_view name);

// The mesh number of a section line ("[MESH0002]"): blanks and tabs before it pass over, and the
// decimal number that follows "[MESH", as far as the "]", is the mesh, counted from 1 (0 or less
// selects no mesh). Nothing for a line that holds no "[MESH", which is a key line.
std::optional<std::int32_t> MeshSectionNumber(std::string_view line);

// A field that the text wrote back: where in the model, its width (2 for Material_Index, 1 for
// Level_of_Detail_Index) and the number the text gave.
struct ModFieldEdit {
    std::size_t offset;
    std::size_t width;
    std::int64_t value;
    std::int32_t mesh;  // from 1, for messages
    const char* key;
};

struct ModUpdate {
    bool ok = false;                    // false: the model must be left as it was
    std::vector<std::string> messages;  // to be logged in order, errors and warnings alike
    std::vector<ModFieldEdit> edits;    // when ok: each field written (a field given twice fails)
};

// Applies the text to the model in place (a UTF-8 byte-order mark before it passed over).
// text_path names the text in the messages. A value of the two fields that is no decimal number of
// one word, or more than its field holds (its bits read as signed or unsigned: -32768 to 65535 and
// -128 to 255), and one of them given twice for a mesh, fail the update; the model may then be
// changed in part and must be dropped.
ModUpdate ApplyModText(std::string_view text, std::span<std::uint8_t> model, std::string_view text_path);

// What reading the updated model back finds other than the values the text gave, or nothing.
std::optional<std::string> ModReadBackFault(std::span<const std::uint8_t> model, const ModUpdate& update);
