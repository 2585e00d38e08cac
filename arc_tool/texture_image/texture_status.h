// Status codes of the texture code below the Xbox texture converters: 0 for success, negative
// values for failure, the same codes the Xbox 360 texture services give. The texture code logs
// nothing; the converters turn a status into a message.
#pragma once

#include "arc_tool/xbox_texture/status.h"

namespace texture_image {

using xbox_texture::kStatusFail;
using xbox_texture::kStatusInvalidArg;
using xbox_texture::kStatusOk;
using xbox_texture::kStatusOutOfMemory;
using xbox_texture::Status;

inline bool Succeeded(Status status) {
    return status >= 0;
}

}  // namespace texture_image
