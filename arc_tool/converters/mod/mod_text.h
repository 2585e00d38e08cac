// The text form of a MOD model's header and mesh records, and the write-back of the two mesh
// fields that the text may change (Material_Index and Level_of_Detail_Index).
//
// Models are little-endian (pc). The model itself (vertices, faces, bones) is not converted.
// The listing refuses a model whose 128-byte header or mesh table reaches past the end of the
// data; the write-back never touches bytes outside the model.
#pragma once

#include <cstdint>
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

struct ModUpdate {
    bool ok = false;                    // false: the model must be left as it was
    std::vector<std::string> messages;  // to be logged in order, errors and warnings alike
};

// Applies the text to the model in place. text_path names the text in the messages.
ModUpdate ApplyModText(std::string_view text, std::span<std::uint8_t> model, std::string_view text_path);
