// The layout of a LOT placement list, shared by its two directions.
//
//   offset 0   "lot" and a zero byte
//          4   version, u32
//          8   count of entries, u32
//         12   the entries, back to back, no alignment
//
// One entry: entry number (i32), int1 = the entry type (i32), X type-specific bytes
// (extra1..extraX, X from the type), then the fields of kLotFields in order. Texts end with a
// zero byte. An entry is 132 + X + S + T bytes long, S and T being the lengths of string1 and
// Type with their zero bytes. Everything is little-endian on every platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::array<std::uint8_t, 4> kLotMagic{'l', 'o', 't', 0};
inline constexpr std::size_t kLotHeaderSize = 12;
inline constexpr std::size_t kMaxLotExtraBytes = 30;
// The longest string1 or Type text an entry holds (without its zero byte).
inline constexpr std::size_t kMaxLotText = 999;

// The number of type-specific bytes of an entry type, or -1 for a type we cannot read.
int LotExtraByteCount(std::int32_t type);

enum class LotField : std::uint8_t { i32, i8, f32, text };

struct LotFieldRow {
    const char* key;
    LotField kind;
};

// The fields that follow the type-specific bytes, in file and text order. There are no keys
// int3, byte6 or byte9.
inline constexpr LotFieldRow kLotFields[] = {
    {"int2", LotField::i32},      {"byte11", LotField::i8},     {"byte12", LotField::i8},
    {"byte13", LotField::i8},     {"byte14", LotField::i8},     {"byte1", LotField::i8},
    {"byte2", LotField::i8},      {"byte3", LotField::i8},      {"int4", LotField::i32},
    {"int5", LotField::i32},      {"int6", LotField::i32},      {"byte4", LotField::i8},
    {"byte5", LotField::i8},      {"byte7", LotField::i8},      {"int7", LotField::i32},
    {"string1", LotField::text},  {"byte8", LotField::i8},      {"int8", LotField::i32},
    {"int9", LotField::i32},      {"int10", LotField::i32},     {"int11", LotField::i32},
    {"int12", LotField::i32},     {"int13", LotField::i32},     {"int14", LotField::i32},
    {"int15", LotField::i32},     {"int16", LotField::i32},     {"int17", LotField::i32},
    {"int18", LotField::i32},     {"int19", LotField::i32},     {"Type", LotField::text},
    {"int20", LotField::i32},     {"PositionX", LotField::f32}, {"PositionY", LotField::f32},
    {"PositionZ", LotField::f32}, {"float1", LotField::f32},    {"float2", LotField::f32},
    {"int21", LotField::i32},     {"ScaleX", LotField::f32},    {"ScaleY", LotField::f32},
    {"ScaleZ", LotField::f32},    {"float3", LotField::f32},    {"byte10", LotField::i8},
};
inline constexpr std::size_t kLotFieldCount = std::size(kLotFields);

// Where the text field of that index keeps its value among an entry's two texts: 0 for string1,
// 1 for Type.
constexpr std::size_t LotTextSlot(std::size_t field_index) {
    std::size_t slot = 0;
    for (std::size_t i = 0; i < field_index; ++i) {
        if (kLotFields[i].kind == LotField::text) ++slot;
    }
    return slot;
}

// Appends " (<name>)" to out when type is an enemy type id that we know by name (exact match of
// the whole text); appends nothing otherwise.
void AppendEnemyName(std::string_view type, std::string& out);
