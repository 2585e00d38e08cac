/*
 * Type tables and small lookups for XFS files. A compile-time table gives each of the 256 possible
 * type numbers its value encoding. Functions map known versions to header sizes and type names to
 * type numbers. Any type number not listed gets the default entry, whose kind is kNone.
 */
#include "arc_tool/converters/xfs/xfs_format.h"

#include "arc_tool/text_bytes.h"

namespace {

using K = XfsValueKind;

// A single-field type whose one field is shown under the attribute name "value".
constexpr XfsTypeInfo kValue1(K kind, std::uint8_t width) {
    return {kind, width, 1, {"value"}};
}
// count 4-byte float fields with no names, so they are numbered f1, f2, ...; matrix44 (19)
// therefore shows f1 to f16.
constexpr XfsTypeInfo kNumbered(std::uint8_t count) {
    return {K::kFloat, 4, count, {}};
}

// Types with an encoding; every other type number has none.
constexpr std::array<std::pair<std::uint8_t, XfsTypeInfo>, 28> kEncodedTypes = {{
    {1, {K::kObject, 0, 1, {"type"}}},
    {2, {K::kObject, 0, 1, {"type"}}},
    {3, kValue1(K::kBool, 1)},
    {4, kValue1(K::kUnsigned, 1)},
    {5, kValue1(K::kUnsigned, 2)},
    {6, kValue1(K::kUnsigned, 4)},
    {7, kValue1(K::kUnsigned, 8)},
    {8, kValue1(K::kSigned, 1)},
    {9, kValue1(K::kSigned, 2)},
    {10, kValue1(K::kSigned, 4)},
    {11, kValue1(K::kSigned, 8)},
    {12, kValue1(K::kFloat, 4)},
    {13, kValue1(K::kFloat, 8)},
    {14, kValue1(K::kString, 0)},
    {15, {K::kUnsigned, 1, 4, {"r", "g", "b", "a"}}},     // color
    {16, {K::kSigned, 4, 2, {"x", "y"}}},                 // point
    {17, {K::kUnsigned, 2, 2, {"w", "h"}}},               // size
    {18, {K::kSigned, 4, 4, {"l", "t", "r", "b"}}},       // rect
    {19, kNumbered(16)},                                  // matrix44
    {20, {K::kVector3, 4, 4, {"x", "y", "z", "extra"}}},  // vector3
    {21, {K::kFloat, 4, 4, {"x", "y", "z", "f4"}}},       // vector4
    {34, kNumbered(2)},                                   // float3: two floats
    {35, kNumbered(4)},                                   // float4
    {47, kNumbered(8)},                                   // obb
    {55, kNumbered(2)},                                   // rangeu16: floats
    {57, kNumbered(16)},                                  // enumlist
    {58, {K::kFloat3x4, 0, 1, {"quantity"}}},             // float3x4: strings
    {64, kNumbered(2)},                                   // matrix33: two floats
}};

// Runs at compile time. It starts from 256 default entries (kind kNone, width and count 0) and
// overwrites only the 28 listed type numbers.
constexpr std::array<XfsTypeInfo, 256> MakeTypeInfoTable() {
    std::array<XfsTypeInfo, 256> table{};
    for (const auto& [type, info] : kEncodedTypes) table[type] = info;
    return table;
}

constexpr std::array<XfsTypeInfo, 256> kTypeInfo = MakeTypeInfoTable();

}  // namespace

// The sizes follow the fields ReadHeader reads. 16 is magic, version, type, structCount and data
// offset (4+2+2+4+4). Version 265 adds int1 (20), and version 15 adds int1 and int2 (24).
std::optional<std::size_t> XfsHeaderSize(std::uint16_t version) {
    switch (version) {
        case 6:
            return 16;
        case 265:
            return 20;
        case 15:
            return 24;
        default:
            return std::nullopt;
    }
}

// A linear scan in which the index is the type number; case is ignored, so "U32" gives 6, and the
// first match wins.
std::optional<std::uint8_t> XfsTypeFromName(std::string_view name) {
    for (std::size_t i = 0; i < kXfsTypeNames.size(); ++i) {
        if (EqualsIgnoreCase(kXfsTypeNames[i], name)) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

std::string XfsDamageMessage(const std::string& name, const std::string& what) {
    return "Error: XFS file " + name + " is damaged: " + what + ".\n";
}

// The table has an entry for every uint8_t value, so no type number can index past it.
const XfsTypeInfo& XfsTypeInfoOf(std::uint8_t type) {
    return kTypeInfo[type];
}
