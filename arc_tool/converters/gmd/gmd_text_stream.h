// The buffer through which the GMD converter writes its texts and tables as they are produced.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

// Collects a text in a fixed buffer and hands it on in pieces, whenever the buffer is full and at
// Flush().
class GmdTextStream {
  public:
    explicit GmdTextStream(std::function<void(std::string_view)> drain)
        : drain_(std::move(drain)), buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)) {}
    GmdTextStream(const GmdTextStream&) = delete;
    GmdTextStream& operator=(const GmdTextStream&) = delete;

    void Put(std::string_view text) {
        // An empty piece may have no storage at all (a null data pointer), which memcpy must
        // not be given.
        if (text.empty()) return;
        if (text.size() > kCapacity - used_) {
            Flush();
            if (text.size() >= kCapacity) {
                drain_(text);
                return;
            }
        }
        std::memcpy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void Flush() {
        if (used_ != 0) drain_(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }

  private:
    static constexpr std::size_t kCapacity = std::size_t{1} << 16;
    std::function<void(std::string_view)> drain_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};
