// Status codes of the Xbox 360 texture services: 0 for success, negative values for failure.
// They keep the values the texture code has always reported, so callers can pass them on.
#pragma once

#include <cstdint>

namespace xbox_texture {

using Status = std::int32_t;

inline constexpr Status kStatusOk = 0;
inline constexpr Status kStatusNotImplemented = static_cast<Status>(0x80004001u);  // no codec for a format
inline constexpr Status kStatusFail = static_cast<Status>(0x80004005u);
inline constexpr Status kStatusOutOfMemory = static_cast<Status>(0x8007000Eu);
// A surface, rectangle or point that reaches outside the buffer it names; nothing is touched.
inline constexpr Status kStatusInvalidArg = static_cast<Status>(0x80070057u);

// A point in a surface, in texels or elements as the service says.
struct Point {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// A rectangle; right and bottom are exclusive.
struct Rect {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
};

}  // namespace xbox_texture
