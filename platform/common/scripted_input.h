// Keys from a script set by platform::testing::use_scripted_input.
#pragma once

#include "platform/common/key_translation.h"

#include <memory>
#include <string>

namespace platform::detail {

// Bytes given in advance, then the end of input.
class ScriptSource final : public ByteSource {
  public:
    explicit ScriptSource(std::string bytes) : bytes_(std::move(bytes)) {}
    int next_byte(std::int64_t timeout_ns) override;

  private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// The scripted key reader, or nullptr when keys come from standard input.
KeyReader* scripted_reader();

}  // namespace platform::detail
