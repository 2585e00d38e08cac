// XFS files built byte by byte for the tests, laid out by hand from the format's description and
// independently of the converter's own writer; and the rebuilt file whole, to compare with them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "arc_tool/converters/xfs/xfs_rebuild.h"

namespace xfs_test {

struct Member {
    std::string name;
    std::uint8_t type = 0;
    std::uint8_t unknown = 0;
    std::uint32_t size = 0, int1 = 0, int2 = 0, int3 = 0;
    std::uint16_t short1 = 0;
};

struct Struct {
    std::uint32_t hash = 0;
    std::uint32_t int1 = 0;  // stored on version 265 only
    std::vector<Member> members;
};

struct File {
    std::uint16_t version = 15;
    std::uint16_t type = 0;
    std::uint32_t int1 = 0, int2 = 0;
    std::vector<Struct> structs;
    std::vector<std::uint8_t> values;
};

// Little-endian bytes in order, with the objects of a value block: the root prefix or an object
// header around what members() appends, with its size field filled in.
class Values {
  public:
    explicit Values(bool wide = false) : wide_(wide) {}
    Values& U8(std::uint64_t v) { return Put(v, 1); }
    Values& U16(std::uint64_t v) { return Put(v, 2); }
    Values& U32(std::uint64_t v) { return Put(v, 4); }
    Values& U64(std::uint64_t v) { return Put(v, 8); }
    Values& F32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    Values& F64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return U64(bits);
    }
    Values& Text(const std::string& text) {
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        return *this;
    }
    Values& Put(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // u16 1, u16 0 and the root's size field around the members.
    Values& Root(const std::function<void(Values&)>& members) {
        U16(1).U16(0);
        return Sized(members);
    }
    // An object of struct index with its serial number: reference, serial, size field, members.
    Values& Object(std::uint16_t index, std::uint16_t serial, const std::function<void(Values&)>& members) {
        U16(index * 2 + 1).U16(serial);
        return Sized(members);
    }
    Values& NoObject() { return U16(0xFFFE).U16(0); }

    std::vector<std::uint8_t> data;

  private:
    Values& Sized(const std::function<void(Values&)>& members) {
        const std::size_t start = data.size();
        Put(0, wide_ ? 8 : 4);
        members(*this);
        const std::uint64_t size = data.size() - start;
        for (int i = 0; i < (wide_ ? 8 : 4); ++i)
            data[start + i] = static_cast<std::uint8_t>(size >> (8 * i));
        return *this;
    }
    bool wide_;
};

// The whole file: header, struct offsets, struct records, names (each stored once, at its first
// member), zero bytes to a multiple of 4, values. The wide layout widens the struct offsets, the
// struct fields and the member fields to 8 bytes and pads member records to 80 bytes.
inline std::vector<std::uint8_t> Build(const File& file, bool wide = false) {
    const std::size_t field = wide ? 8 : 4;
    const std::size_t member_size = wide ? 80 : 24;
    const bool struct_int1 = file.version == 265;
    std::size_t position = field * file.structs.size();
    std::vector<std::size_t> offsets;
    for (const Struct& s : file.structs) {
        offsets.push_back(position);
        position += field * (struct_int1 ? 3 : 2) + member_size * s.members.size();
    }
    std::map<std::string, std::size_t> name_offsets;
    std::string names;
    for (const Struct& s : file.structs) {
        for (const Member& m : s.members) {
            if (name_offsets.count(m.name)) continue;
            name_offsets[m.name] = position + names.size();
            names += m.name;
            names += '\0';
        }
    }
    const std::size_t data_offset = (position + names.size() + 3) / 4 * 4;

    Values out;
    out.U32(0x534658).U16(file.version).U16(file.type);
    if (file.version != 6) out.U32(file.int1);
    if (file.version == 15) out.U32(file.int2);
    out.U32(file.structs.size()).U32(data_offset);
    const std::size_t header = out.data.size();
    for (const std::size_t offset : offsets) out.Put(offset, static_cast<int>(field));
    for (const Struct& s : file.structs) {
        out.Put(s.hash, static_cast<int>(field));
        if (struct_int1) out.Put(s.int1, static_cast<int>(field));
        out.Put(s.members.size(), static_cast<int>(field));
        for (const Member& m : s.members) {
            const std::size_t start = out.data.size();
            out.Put(name_offsets[m.name], static_cast<int>(field)).U8(m.type).U8(m.unknown);
            for (const std::uint32_t v : {m.size, m.int1, m.int2, m.int3})
                out.Put(v, static_cast<int>(field));
            out.U16(m.short1);
            out.data.resize(start + member_size, 0xCD);  // the wide record's unused tail
        }
    }
    out.data.insert(out.data.end(), names.begin(), names.end());
    out.data.resize(header + data_offset, 0);
    out.data.insert(out.data.end(), file.values.begin(), file.values.end());
    return out.data;
}

}  // namespace xfs_test

namespace xfs_test {

// Type numbers of the format.
enum Type : std::uint8_t {
    kClass = 1,
    kClassRef = 2,
    kBool = 3,
    kU8 = 4,
    kU16 = 5,
    kU32 = 6,
    kU64 = 7,
    kS8 = 8,
    kS16 = 9,
    kS32 = 10,
    kS64 = 11,
    kF32 = 12,
    kF64 = 13,
    kString = 14,
    kColor = 15,
    kPoint = 16,
    kSize = 17,
    kRect = 18,
    kMatrix44 = 19,
    kVector3 = 20,
    kVector4 = 21,
    kQuaternion = 22,
    kFloat3 = 34,
    kFloat4 = 35,
    kObb = 47,
    kRangeU16 = 55,
    kEnumList = 57,
    kFloat3x4 = 58,
    kMatrix33 = 64,
};

inline void Floats(Values& out, int count, float first) {
    for (int i = 0; i < count; ++i) out.F32(first + 0.5f * static_cast<float>(i));
}

// Struct 1: a value, a name and an object of struct 2 (which has no members).
inline void ChildValues(Values& v, std::uint16_t& serial) {
    v.U32(1).U32(7);
    v.U32(1).Text("child");
    v.U32(1).Object(2, ++serial, [](Values&) {});
}

// A file with a member of every encoded type family, arrays, zero counts, nested objects with
// and without members and without object, and member names shared between structs.
inline File RichFile(std::uint16_t version, bool wide = false) {
    File file;
    file.version = version;
    file.type = 3;
    file.int1 = version == 6 ? 0 : 11;
    file.int2 = version == 15 ? 12 : 0;
    Struct root{0x00C0FFEE, 0, {}};
    const std::vector<std::pair<std::string, std::uint8_t>> members = {
        {"flag", kBool},      {"u8", kU8},         {"u16", kU16},       {"u32", kU32},
        {"u64", kU64},        {"s8", kS8},         {"s16", kS16},       {"s32", kS32},
        {"s64", kS64},        {"f32", kF32},       {"f64", kF64},       {"text", kString},
        {"color", kColor},    {"point", kPoint},   {"size", kSize},     {"rect", kRect},
        {"m44", kMatrix44},   {"v3", kVector3},    {"v3x", kVector3},   {"v4", kVector4},
        {"f3", kFloat3},      {"f4", kFloat4},     {"obb", kObb},       {"range", kRangeU16},
        {"enums", kEnumList}, {"strs", kFloat3x4}, {"m33", kMatrix33},  {"list", kU32},
        {"none", kS32},       {"child", kClass},   {"refs", kClassRef}, {"flags", kBool},
        {"value", kU16},      {"v3n", kVector3},
    };
    for (const auto& [name, type] : members) root.members.push_back({name, type});
    root.members[3] = {"u32", kU32, 1, 4, 2, 3, 4, 5};
    root.members[9].size = 4;
    file.structs.push_back(root);
    file.structs.push_back(
        {0x9ABCDEF0, 77, {{"value", kU32, 0, 4}, {"name", kString}, {"inner", kClassRef}}});
    file.structs.push_back({0x22222222, 0, {}});
    file.structs.push_back({0x33333333, 0, {{"value", kS16}, {"Value", kF32}, {"deep", kClass}}});
    if (version != 265) {
        for (Struct& s : file.structs) s.int1 = 0;
    }

    std::uint16_t serial = 0;
    Values values(wide);
    values.Root([&](Values& v) {
        v.U32(1).U8(1);
        v.U32(1).U8(200);
        v.U32(1).U16(60000);
        v.U32(1).U32(4000000000u);
        v.U32(1).U64((1ull << 40) + 3);
        v.U32(1).U8(static_cast<std::uint8_t>(-100));
        v.U32(1).U16(static_cast<std::uint16_t>(-30000));
        v.U32(1).U32(static_cast<std::uint32_t>(-2000000000));
        v.U32(1).U64(static_cast<std::uint64_t>(-(1ll << 40)));
        v.U32(1).F32(0.000123456789f);       // not exact in ten decimals
        v.U32(1).F64(0.30000000000000004);  // nor this
        v.U32(1).Text("hello world");
        v.U32(1).U8(1).U8(2).U8(3).U8(255);
        v.U32(1).U32(static_cast<std::uint32_t>(-5)).U32(7);
        v.U32(1).U16(640).U16(480);
        v.U32(1).U32(static_cast<std::uint32_t>(-1)).U32(2).U32(static_cast<std::uint32_t>(-3)).U32(4);
        Floats(v.U32(1), 16, -4.0f);
        v.U32(1).F32(1).F32(2).F32(3).F32(0);
        v.U32(1).F32(1).F32(2).F32(3).F32(1e-12f);
        Floats(v.U32(1), 4, 0.25f);
        Floats(v.U32(1), 2, 8.0f);
        Floats(v.U32(1), 4, 9.0f);
        Floats(v.U32(1), 8, 10.0f);
        Floats(v.U32(1), 2, 11.0f);
        Floats(v.U32(1), 16, 12.0f);
        v.U32(1).U8(3).Text("a").Text("").Text("x y z");
        Floats(v.U32(1), 2, 13.0f);
        v.U32(3).U32(1).U32(2).U32(3);
        v.U32(0);
        v.U32(1).Object(1, ++serial, [&](Values& c) { ChildValues(c, serial); });
        v.U32(3).Object(2, ++serial, [](Values&) {}).NoObject();
        v.Object(3, ++serial, [&](Values& c) {
            c.U32(1).U16(static_cast<std::uint16_t>(-1));
            c.U32(1).F32(0.5f);
            c.U32(1).Object(1, ++serial, [&](Values& d) { ChildValues(d, serial); });
        });
        v.U32(2).U8(1).U8(0);
        v.U32(1).U16(9);
        v.U32(1).F32(0).F32(0).F32(0).F32(-0.0f);  // a negative zero is kept as extra
    });
    file.values = values.data;
    return file;
}

// A file whose XML is about 4 MB: 1000 objects of 100 floats each.
inline File LargeFile() {
    File file;
    file.structs = {{1, 0, {{"g", kClass}}}, {2, 0, {{"f", kF32}}}};
    std::uint16_t serial = 0;
    file.values = Values()
                      .Root([&](Values& v) {
                          v.U32(1000);
                          for (int i = 0; i < 1000; ++i) {
                              v.Object(1, ++serial, [&](Values& o) {
                                  o.U32(100);
                                  for (int f = 0; f < 100; ++f) o.F32(static_cast<float>(i * 100 + f) / 7.0f);
                              });
                          }
                      })
                      .data;
    return file;
}

// The rebuilt file's head and values joined, or nothing when it was not rebuilt.
inline std::optional<std::vector<std::uint8_t>> Joined(const std::optional<XfsRebuilt>& rebuilt) {
    if (!rebuilt) return std::nullopt;
    std::vector<std::uint8_t> file = rebuilt->head;
    file.insert(file.end(), rebuilt->values.begin(), rebuilt->values.end());
    return file;
}

}  // namespace xfs_test
