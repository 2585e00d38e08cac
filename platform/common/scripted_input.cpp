#include "platform/common/scripted_input.h"

#include "platform/testing.h"

namespace platform {
namespace detail {
namespace {

// Every wait times out; reading a key blocks for good, which a test must not do.
class SilentSource final : public ByteSource {
  public:
    int next_byte(std::int64_t) override { return timed_out; }
};

std::unique_ptr<ByteSource> script_source;
std::unique_ptr<KeyReader> script_reader;

}  // namespace

int ScriptSource::next_byte(std::int64_t) {
    if (pos_ >= bytes_.size()) return ended;
    return static_cast<unsigned char>(bytes_[pos_++]);
}

KeyReader* scripted_reader() {
    return script_reader.get();
}

}  // namespace detail

namespace testing {

void use_scripted_input(std::string bytes) {
    detail::script_reader.reset();
    detail::script_source = std::make_unique<detail::ScriptSource>(std::move(bytes));
    detail::script_reader = std::make_unique<detail::KeyReader>(*detail::script_source, 0);
}

void use_no_input() {
    detail::script_reader.reset();
    detail::script_source = std::make_unique<detail::SilentSource>();
    detail::script_reader = std::make_unique<detail::KeyReader>(*detail::script_source, 0);
}

}  // namespace testing
}  // namespace platform
