// XFS data files: the engine's self-describing data. A header, a table of struct definitions
// (each a list of typed, named members) and one block of values laid out by those definitions,
// all little-endian on every platform. Offsets count from the first byte after the header.
//
//   header          16, 20 or 24 bytes by version (6, 265 or 9, 15)
//   struct offsets  one u32 per struct (u64 in the wide layout)
//   struct records  u32 hash, [u32 int1 on 265], u32 member count, 24-byte member records
//   member names    zero-terminated, shared between members of equal name
//   value block     at the data offset, padded to a multiple of 4
//
// The wide layout (xfsWideOffsets) widens offsets, struct fields and the 32-bit member fields to
// 64 bits and pads each member record to 80 bytes; only its low halves are kept. The rebuild
// always writes the narrow layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t kXfsMagic = 0x534658;  // "XFS" and a zero byte
inline constexpr std::size_t kXfsMemberRecordSize = 24;
inline constexpr std::size_t kXfsWideMemberRecordSize = 80;
// The value writer refuses arrays longer than this.
inline constexpr std::uint64_t kXfsMaxElementCount = 1000;
// Objects nest at most this deep, in the value block and in the XML, so that damaged input cannot
// exhaust the stack.
inline constexpr int kXfsMaxNesting = 200;

// Header size of a version the reader knows (6, 15, 265); nothing for any other.
std::optional<std::size_t> XfsHeaderSize(std::uint16_t version);

// Type numbers: the index is the number, the name is written in the text and as XML tag name.
inline constexpr std::array<std::string_view, 73> kXfsTypeNames = {
    "undefined",    "class",       "classref",     "bool",
    "u8",           "u16",         "u32",          "u64",
    "s8",           "s16",         "s32",          "s64",
    "f32",          "f64",         "string",       "color",
    "point",        "size",        "rect",         "matrix44",
    "vector3",      "vector4",     "quaternion",   "property",
    "event",        "group",       "pagebegin",    "pageend",
    "event32",      "array",       "propertylist", "groupend",
    "cstring",      "time",        "float3",       "float4",
    "float3x3",     "float4x3",    "float4x4",     "easecurve",
    "line",         "linesegment", "ray",          "plane",
    "sphere",       "capsule",     "aabb",         "obb",
    "cylinder",     "triangle",    "cone",         "torus",
    "ellpsoid",     "range",       "rangef",       "rangeu16",
    "hermitecurve", "enumlist",    "float3x4",     "linesegment4",
    "aabb4",        "oscillator",  "variable",     "vector2",
    "matrix33",     "rect3d_xz",   "rect3d",       "rect3d_collision",
    "plane_xz",     "ray_y",       "pointf",       "sizef",
    "rectf"};

inline constexpr std::uint8_t kXfsTypeClass = 1;
inline constexpr std::uint8_t kXfsTypeClassRef = 2;

// The type number of a type name (any case); nothing for a name not in the list.
std::optional<std::uint8_t> XfsTypeFromName(std::string_view name);

// How the values of a type are stored and shown.
enum class XfsValueKind : std::uint8_t {
    kNone,      // no encoding: reading or writing such a member fails
    kBool,      // 1 byte, "true"/"false"
    kUnsigned,  // count fields of width bytes
    kSigned,    // count fields of width bytes, sign-extended
    kFloat,     // count fields of 4 or 8 bytes
    kVector3,   // four f32; the fourth is shown only when it is not 0
    kString,    // zero-terminated text
    kFloat3x4,  // a count byte q, then q zero-terminated texts
    kObject,    // class or classref: a reference to an object of another struct
};

struct XfsTypeInfo {
    XfsValueKind kind = XfsValueKind::kNone;
    std::uint8_t width = 0;  // bytes of one field
    std::uint8_t count = 0;  // fields (attributes) of one value
    // Attribute names of the fields; empty: numbered "f1", "f2", ...
    std::array<std::string_view, 4> names{};
};

// The encoding of a type number (kNone above 72).
const XfsTypeInfo& XfsTypeInfoOf(std::uint8_t type);

struct XfsMemberRecord {
    std::string name;
    std::uint8_t type = 0;
    std::uint8_t unknown = 0;
    std::uint32_t Size = 0;
    std::uint32_t int1 = 0;
    std::uint32_t int2 = 0;
    std::uint32_t int3 = 0;
    std::uint16_t short1 = 0;

    bool operator==(const XfsMemberRecord&) const = default;
};

struct XfsStructRecord {
    std::uint32_t hash = 0;
    std::uint32_t int1 = 0;  // stored on version 265 only
    std::vector<XfsMemberRecord> members;

    bool operator==(const XfsStructRecord&) const = default;
};

struct XfsHeader {
    std::uint16_t version = 0;
    std::uint16_t type = 0;
    std::uint32_t int1 = 0;
    std::uint32_t int2 = 0;
    std::uint32_t structCount = 0;
    std::uint64_t dataOffset = 0;  // from the end of the header
};

// The header and struct definitions of one XFS file.
struct XfsDefinitions {
    XfsHeader header;
    std::size_t headerSize = 0;
    std::vector<XfsStructRecord> structs;
};

// Messages of one conversion, in the order the tool logs them (each a whole line with "\n").
using XfsMessages = std::vector<std::string>;

// The line that reports a damaged XFS file: "Error: XFS file <name> is damaged: <what>.\n".
std::string XfsDamageMessage(const std::string& name, const std::string& what);
