/*
 * Maps texture format names to rows of a fixed table of names and format words. ParseD3dFormatName
 * strips the prefix and records whether the name was linear. It then scans the rows in order for a
 * case-insensitive match and returns the row index. D3dFormatNames hands out the same rows in the
 * same order, so an index from the parser points at that row of the span.
 */
#include "arc_tool/texture_image/d3d_format_names.h"

#include <array>

namespace texture_image {
namespace {

constexpr std::string_view kPrefix = "D3DFMT_";
constexpr std::string_view kLinearPrefix = "D3DFMT_LIN_";

// The size must equal the number of rows: more rows fail to compile, and fewer leave default rows
// at the end.
constexpr std::array<D3dFormatName, 74> kNames = {{
    {"UNKNOWN", 0xFFFFFFFF},
    {"DXT1", 0x1A200152},
    {"DXT2", 0x1A200153},
    {"DXT3", 0x1A200153},
    {"DXT4", 0x1A200154},
    {"DXT5", 0x1A200154},
    {"DXN", 0x1A200171},
    {"A8", 0x04900102},
    {"L8", 0x28000102},
    {"R5G6B5", 0x28280144},
    {"R6G5B5", 0x28280145},
    {"L6V5U5", 0x2A200B45},
    {"X1R5G5B5", 0x28280143},
    {"A1R5G5B5", 0x18280143},
    {"A4R4G4B4", 0x1828014F},
    {"X4R4G4B4", 0x2828014F},
    {"Q4W4V4U4", 0x1A20AB4F},
    {"A8L8", 0x0800014A},
    {"G8R8", 0x2D20014A},
    {"V8U8", 0x2D20AB4A},
    {"D16", 0x1A220158},
    {"L16", 0x28000158},
    {"R16F", 0x2DA2AB5E},
    {"R16F_EXPAND", 0x2DA2AB5B},
    {"UYVY", 0x1A20014C},
    {"LE_UYVY", 0x1A20010C},
    {"G8R8_G8B8", 0x1828014C},
    {"R8G8_B8G8", 0x1828014B},
    {"YUY2", 0x1A20014B},
    {"LE_YUY2", 0x1A20010B},
    {"A8R8G8B8", 0x18280186},
    {"X8R8G8B8", 0x28280186},
    {"A8B8G8R8", 0x1A200186},
    {"X8B8G8R8", 0x2A200186},
    {"X8L8V8U8", 0x2A200B86},
    {"Q8W8V8U8", 0x1A20AB86},
    {"A2R10G10B10", 0x182801B6},
    {"X2R10G10B10", 0x282801B6},
    {"A2B10G10R10", 0x1A2001B6},
    {"A2W10V10U10", 0x1A202BB6},
    {"A16L16", 0x08000199},
    {"G16R16", 0x2D200199},
    {"V16U16", 0x2D20AB99},
    {"R10G11B11", 0x282801B7},
    {"R11G11B10", 0x282801B8},
    {"W10V11U11", 0x2A20ABB7},
    {"W11V11U10", 0x2A20ABB8},
    {"G16R16F", 0x2D22AB9F},
    {"G16R16F_EXPAND", 0x2D22AB9C},
    {"L32", 0x280001A1},
    {"R32F", 0x2DA2ABA4},
    {"A16B16G16R16", 0x1A20015A},
    {"Q16W16V16U16", 0x1A20AB5A},
    {"A16B16G16R16F", 0x1A22AB60},
    {"A16B16G16R16F_EXPAND", 0x1A22AB5D},
    {"A32L32", 0x080001A2},
    {"G32R32", 0x2D2001A2},
    {"V32U32", 0x2D20ABA2},
    {"G32R32F", 0x2D22ABA5},
    {"A32B32G32R32", 0x1A2001A3},
    {"Q32W32V32U32", 0x1A20ABA3},
    {"A32B32G32R32F", 0x1A22ABA6},
    {"LE_X8R8G8B8", 0x28280106},
    {"LE_A8R8G8B8", 0x18280106},
    {"LE_X2R10G10B10", 0x28280136},
    {"LE_A2R10G10B10", 0x18280136},
    {"DXT3A", 0x1A20017A},
    {"DXT3A_1111", 0x1A20017D},
    {"DXT5A", 0x1A20017B},
    {"CTX1", 0x1A20017C},
    {"D24S8", 0x2D200196},
    {"D24X8", 0x2DA00196},
    {"D24FS8", 0x1A220197},
    {"D32", 0x1A2201A1},
}};

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Sizes are compared first, so the loop stays within both texts. Only a-z are folded.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

}  // namespace

std::span<const D3dFormatName> D3dFormatNames() {
    return kNames;
}

Status ParseD3dFormatName(std::string_view name, bool& is_linear, int& format_index) {
    if (name.empty()) return kStatusInvalidArg;
    std::string_view rest;
    // Tested before kPrefix, which it begins with. Otherwise "D3DFMT_LIN_A8" would keep "LIN_A8"
    // as the rest and match no row.
    if (name.starts_with(kLinearPrefix)) {
        is_linear = true;
        rest = name.substr(kLinearPrefix.size());
    } else if (name.starts_with(kPrefix)) {
        is_linear = false;
        rest = name.substr(kPrefix.size());
    } else {
        return kStatusInvalidArg;
    }
    // is_linear is already set here, so kStatusFail still changes it while format_index keeps its
    // old value.
    for (std::size_t row = 0; row < kNames.size(); ++row) {
        if (EqualsIgnoringCase(rest, kNames[row].name)) {
            // The first matching row wins. "D3DFMT_LIN_a8r8g8b8" gives row 30 with is_linear true.
            format_index = static_cast<int>(row);
            return kStatusOk;
        }
    }
    return kStatusFail;
}

}  // namespace texture_image
