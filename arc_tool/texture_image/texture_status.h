// Status codes of the texture code below the Xbox texture converters: 0 for success, negative
// values for failure. The texture code logs nothing; the converters turn a status into a message.
#pragma once

#include <cstdint>

namespace texture_image {

using Status = std::int32_t;

inline constexpr Status kStatusOk = 0;
inline constexpr Status kStatusFail = static_cast<Status>(0x80004005u);         // E_FAIL
inline constexpr Status kStatusInvalidArg = static_cast<Status>(0x80070057u);   // E_INVALIDARG
inline constexpr Status kStatusOutOfMemory = static_cast<Status>(0x8007000Eu);  // E_OUTOFMEMORY

inline bool Succeeded(Status status) {
    return status >= 0;
}

}  // namespace texture_image
