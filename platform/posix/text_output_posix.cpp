#include "platform/common/stream_bytes.h"
#include "platform/platform.h"

namespace platform {

// A terminal here takes the bytes as they are: it speaks UTF-8, and the frames are UTF-8 too.
void write_text(std::string_view text, Stream stream) {
    detail::write_bytes(text, stream);
}

}  // namespace platform
