#include "arc_tool/converters/xfs/xfs_text_reader.h"

#include <algorithm>
#include <bitset>
#include <optional>
#include <span>
#include <type_traits>

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/converters/text_numbers.h"
#include "arc_tool/text_bytes.h"

namespace {

bool IsPieceEnd(char c) {
    return c == '\r' || c == '\n' || c == ';';
}

// The key and value of a piece: cut at its first ";", split at its first "=", the key without
// leading blanks and cut at its first blank or tab, the value without leading blanks. whole_key
// is the key as written, without the blanks around it.
void SplitPiece(std::string piece, std::string& key, std::string& value, std::string* whole_key = nullptr) {
    const std::size_t semicolon = piece.find(';');
    if (semicolon != std::string::npos) piece.resize(semicolon);
    SplitKeyValue(piece, value);
    if (whole_key != nullptr) whole_key->assign(WithoutBlanksAround(piece));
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

// The keys of each place of the text, in the order the writer writes them; the first `required`
// of them are written always.
struct TextKeys {
    std::span<const std::string_view> keys;
    std::size_t required;

    // The key's index (any case), or keys.size().
    std::size_t Find(std::string_view key) const {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (EqualsIgnoreCase(key, keys[i])) return i;
        }
        return keys.size();
    }
};

constexpr std::string_view kHeaderKeyNames[] = {"version", "type", "structCount",
                                                "int1",    "int2", "startOffset"};
constexpr std::string_view kStructKeyNames[] = {"Hash", "int1"};
constexpr std::string_view kMemberKeyNames[] = {"Name", "Type", "unknown", "Size",
                                                "int1", "int2", "int3",    "short1"};
// Version 6 writes "int1 = 0" too; startOffset is recomputed, and need not be there.
constexpr TextKeys kHeaderKeys{kHeaderKeyNames, 4};
constexpr TextKeys kStructKeys{kStructKeyNames, 1};
constexpr TextKeys kMemberKeys{kMemberKeyNames, 4};
enum HeaderKey : std::size_t { kVersion, kType, kStructCount, kHeaderInt1, kHeaderInt2, kStartOffset };
enum MemberKey : std::size_t { kName, kMemberType, kUnknown, kSize, kInt1, kInt2, kInt3, kShort1 };

// The keys given in one place of the text (the header, a struct's own lines, a member line).
using GivenKeys = std::bitset<8>;

// The first key that is written always and was not given, or nothing.
std::optional<std::string_view> FirstMissing(const TextKeys& keys, const GivenKeys& given) {
    for (std::size_t i = 0; i < keys.required; ++i) {
        if (!given[i]) return keys.keys[i];
    }
    return std::nullopt;
}

// After the text is read: its version must be one that tessary reads, and the header and struct
// records of that version must hold every value the text gives.
bool CheckXfsTextVersion(const XfsDefinitions& definitions, const std::string& text_path,
                         XfsMessages& messages) {
    const XfsHeader& header = definitions.header;
    const auto refuse = [&](const std::string& what) {
        messages.push_back(
            FormattedText("Error: %s: %s. The XFS stays as it was.\n", text_path.c_str(), what.c_str()));
        return false;
    };
    if (!XfsHeaderSize(header.version)) {
        // The layout of an unfamiliar version is that of version 15, but no XFS reader takes it.
        if (header.version != 9) messages.push_back("Warning: Unfamiliar XFS version. Assuming v15 size.\n");
        return refuse(
            FormattedText("version = %u is no XFS version that tessary reads (6, 15 or 265), so the XFS "
                          "could not be extracted again",
                          static_cast<unsigned>(header.version)));
    }
    // What the header and the struct records of the version have no field for would be lost.
    if (header.version == 6 && header.int1 != 0) return refuse("int1 would be lost: version 6 has no int1");
    if (header.version != 15 && header.int2 != 0) {
        return refuse(FormattedText("int2 would be lost: version %u has no int2",
                                    static_cast<unsigned>(header.version)));
    }
    if (!XfsStructRecordHoldsInt1(header.version)) {
        for (std::size_t i = 0; i < definitions.structs.size(); ++i) {
            if (definitions.structs[i].int1 == 0) continue;
            return refuse(
                FormattedText("int1 of [STRUCT%04u] would be lost: only version 265 keeps a struct's int1",
                              static_cast<unsigned>(i)));
        }
    }
    return true;
}

}  // namespace

bool ReadXfsTextPiece(std::string_view text, std::size_t& position, std::string& piece) {
    piece.clear();
    if (position >= text.size()) return false;
    // However long: a member's name is as long as its file makes it.
    std::size_t end = position;
    while (end < text.size() && !IsPieceEnd(text[end])) ++end;
    while (end < text.size() && IsPieceEnd(text[end])) ++end;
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
    text = WithoutByteOrderMark(text);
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
    std::uint32_t struct_count = 0;
    GivenKeys header_given, struct_given, member_given;
    // A value that the file cannot hold as the text gives it fails the rebuild with the line that
    // says where and why.
    const auto refuse = [&](const std::string& what) {
        std::string place;
        if (current_struct != nullptr) {
            place = FormattedText(", [STRUCT%04u]", static_cast<unsigned>(definitions.structs.size() - 1));
            if (member != nullptr) place += ", member " + QuotedExcerpt(member->name);
        }
        messages.push_back(FormattedText("Error: %s%s: %s. The XFS stays as it was.\n", text_path.c_str(),
                                         place.c_str(), what.c_str()));
        return false;
    };
    std::string key, value, whole_key;
    // The number of the piece into a field of the range; false (reported) when it is no number or
    // more than the field holds.
    const auto number = [&](NumberRange range, auto& field) {
        std::uint64_t bits = 0;
        const NumberFault fault = ReadWholeNumber(value, NumberBase::kDecimal, range, bits);
        if (fault != NumberFault::kNone) {
            return refuse(FormattedText("%s = %s %s", key.c_str(), QuotedExcerpt(value).c_str(),
                                        NumberFaultText(fault, range).c_str()));
        }
        field = static_cast<std::remove_reference_t<decltype(field)>>(bits);
        return true;
    };
    // Marks the key as given in its place; false (reported) when it was given there before.
    const auto give = [&](GivenKeys& given, std::size_t index) {
        if (!given[index]) {
            given.set(index);
            return true;
        }
        return refuse(FormattedText("%s is given twice", key.c_str()));
    };
    // At the end of a member line and of a struct: what every one of them gives.
    const auto end_member = [&]() {
        if (member == nullptr) return true;
        if (const auto missing = FirstMissing(kMemberKeys, member_given)) {
            return refuse(
                FormattedText("the member line gives no %s (every member line gives Name, Type, "
                              "unknown and Size)",
                              missing->data()));
        }
        return true;
    };
    const auto end_struct = [&]() {
        if (current_struct == nullptr) return true;
        if (!end_member()) return false;
        member = nullptr;
        if (!struct_given[0]) return refuse("it gives no Hash line");
        return true;
    };
    while (ReadXfsTextPiece(text, position, piece)) {
        SplitPiece(piece, key, value, &whole_key);
        if (key.empty() && value.empty() && piece.find('=') == std::string::npos) continue;
        if (!key.empty() && key[0] == '[') {
            if (!end_struct()) return false;
            const std::optional<std::uint32_t> section =
                SectionLineNumber(piece.substr(0, piece.find(';')), "[STRUCT");
            if (section != definitions.structs.size()) {
                return refuse(
                    FormattedText("\"%s\" is no [STRUCT%04u] line, which the next struct needs "
                                  "(structs are numbered 0, 1, 2, ... in order)",
                                  QuotedExcerpt(WithoutBlanksAround(piece)).c_str(),
                                  static_cast<unsigned>(definitions.structs.size())));
            }
            current_struct = &definitions.structs.emplace_back();
            current_struct->members.reserve(CountXfsMembers(text, position));
            struct_given.reset();
            continue;
        }
        if (whole_key != key) {
            return refuse(
                FormattedText("\"%s\" names no field (a key is one word)", QuotedExcerpt(whole_key).c_str()));
        }
        if (current_struct == nullptr) {
            const std::size_t index = kHeaderKeys.Find(key);
            if (index == std::size(kHeaderKeyNames)) {
                return refuse(
                    FormattedText("\"%s\" names no line of the header", QuotedExcerpt(key).c_str()));
            }
            if (!give(header_given, index)) return false;
            bool read = true;
            switch (index) {
                case kVersion:
                    read = number(kBitsOf16, header.version);
                    break;
                case kType:
                    read = number(kBitsOf16, header.type);
                    break;
                case kStructCount:
                    read = number(UnsignedRange(4), struct_count);
                    break;
                case kHeaderInt1:
                    read = number(kBitsOf32, header.int1);
                    break;
                case kHeaderInt2:
                    read = number(kBitsOf32, header.int2);
                    break;
                default:  // startOffset: recomputed
                    break;
            }
            if (!read) return false;
            continue;
        }
        if (EqualsIgnoreCase(key, "Name")) {
            if (!end_member()) return false;
            member = &current_struct->members.emplace_back();
            member_given.reset();
            member_given.set(kName);
            if (value.find('\0') != std::string::npos)
                return refuse("the name holds a zero byte, which ends it there");
            member->name = value;
            continue;
        }
        if (member == nullptr) {
            const std::size_t index = kStructKeys.Find(key);
            if (index == std::size(kStructKeyNames)) {
                return refuse(
                    FormattedText("\"%s\" names no line of a struct before its members (Hash, int1)",
                                  QuotedExcerpt(key).c_str()));
            }
            if (!give(struct_given, index)) return false;
            if (!number(kBitsOf32, index == 0 ? current_struct->hash : current_struct->int1)) return false;
            continue;
        }
        const std::size_t index = kMemberKeys.Find(key);
        if (index == std::size(kMemberKeyNames)) {
            return refuse(
                FormattedText("\"%s\" names no field of a member line", QuotedExcerpt(key).c_str()));
        }
        if (!give(member_given, index)) return false;
        bool read = true;
        switch (index) {
            case kMemberType: {
                const std::string_view type_name = WithoutBlanksAround(value);
                const std::optional<std::uint8_t> type = XfsTypeFromName(type_name);
                if (!type) {
                    messages.push_back(
                        FormattedText("Error: Could not identify XFS var type %s\n", value.c_str()));
                    return refuse(FormattedText("Type = %s names no XFS type", QuotedExcerpt(value).c_str()));
                }
                member->type = *type;
                break;
            }
            case kUnknown:
                read = number(kBitsOf8, member->unknown);
                break;
            case kSize:
                read = number(kBitsOf32, member->Size);
                break;
            case kInt1:
                read = number(kBitsOf32, member->int1);
                break;
            case kInt2:
                read = number(kBitsOf32, member->int2);
                break;
            case kInt3:
                read = number(kBitsOf32, member->int3);
                break;
            default:
                read = number(kBitsOf16, member->short1);
                break;
        }
        if (!read) return false;
    }
    if (!end_struct()) return false;
    member = nullptr;
    current_struct = nullptr;
    if (!header_given[kVersion]) {
        return refuse("it has no version line (6, 15 or 265), so the XFS could not be extracted again");
    }
    if (!CheckXfsTextVersion(definitions, text_path, messages)) return false;
    if (const auto missing = FirstMissing(kHeaderKeys, header_given)) {
        return refuse(FormattedText("it has no %s line", missing->data()));
    }
    header.structCount = static_cast<std::uint32_t>(definitions.structs.size());
    if (struct_count != header.structCount) {
        return refuse(
            FormattedText("it holds %u structs, but its structCount line says %u (a struct added or "
                          "removed changes the count)",
                          header.structCount, struct_count));
    }
    return true;
}
