#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/file_reading_posix.h"
#include "platform/posix/file_writing_posix.h"

namespace platform {

namespace {

// From this size on, the bytes go to large pages where the system gives them: reading into
// small pages that are touched for the first time costs several times the copy itself.
constexpr std::size_t kLargeFrom = std::size_t{1} << 20;

std::uint8_t* allocate(std::size_t size) {
    if (size >= kLargeFrom) return static_cast<std::uint8_t*>(allocate_large(size));
    return new (std::nothrow) std::uint8_t[size];
}

void release(const std::uint8_t* bytes, std::size_t size) {
    auto* memory = const_cast<std::uint8_t*>(bytes);
    if (size >= kLargeFrom) {
        free_large(memory, size);
    } else {
        delete[] memory;
    }
}

}  // namespace

WholeFile::~WholeFile() {
    close();
}

bool WholeFile::open(const std::filesystem::path& path) {
    close();
    std::uint64_t length = 0;
    const int fd = posix::open_regular_file(path, length, failure_, error_);
    if (fd < 0) return false;
    const auto refuse = [this, fd](Failure failure, std::string error) {
        ::close(fd);
        failure_ = failure;
        error_ = std::move(error);
        return false;
    };
    if (length > std::numeric_limits<std::size_t>::max() / 2)
        return refuse(Failure::no_memory, posix::error_text(ENOMEM));
    const auto size = static_cast<std::size_t>(length);
    if (size == 0) {
        ::close(fd);  // an empty file has no bytes
        return true;
    }
    std::uint8_t* bytes = allocate(size);
    if (bytes == nullptr) return refuse(Failure::no_memory, posix::error_text(ENOMEM));
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            // Shorter than its size: another program shortened it meanwhile.
            std::string error = got < 0 ? posix::error_text(errno) : "The file shrank while it was read";
            release(bytes, size);
            return refuse(Failure::unreadable, std::move(error));
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    data_ = bytes;
    size_ = size;
    return true;
}

void WholeFile::close() {
    if (data_ != nullptr) release(data_, size_);
    data_ = nullptr;
    size_ = 0;
    failure_ = Failure::none;
    error_.clear();
}

}  // namespace platform
