#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>

#include "platform/platform.h"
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
    // Opened without waiting, so that a pipe or a device is seen for what it is instead of
    // blocking the run; its type is asked of the open file, which cannot change under it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error_number = errno;
        failure_ = error_number == ENOENT || error_number == ENOTDIR ? Failure::missing : Failure::unreadable;
        error_ = posix::error_text(error_number);
        return false;
    }
    struct stat status {};
    int error_number = 0;
    if (::fstat(fd, &status) != 0) {
        error_number = errno;
        failure_ = Failure::unreadable;
    } else if (!S_ISREG(status.st_mode)) {
        error_number = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        failure_ = Failure::not_regular;
    } else if (static_cast<std::uint64_t>(status.st_size) > std::numeric_limits<std::size_t>::max() / 2) {
        error_number = ENOMEM;
        failure_ = Failure::no_memory;
    } else if (status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        std::uint8_t* bytes = allocate(size);
        std::size_t done = 0;
        bool shrank = false;
        if (bytes == nullptr) error_number = ENOMEM;
        while (bytes != nullptr && done < size) {
            const ssize_t got = ::read(fd, bytes + done, size - done);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                // Shorter than its size: another program shortened it meanwhile.
                error_number = got < 0 ? errno : EIO;
                shrank = got == 0;
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        if (error_number == 0) {
            data_ = bytes;
            size_ = size;
        } else {
            if (bytes != nullptr) release(bytes, size);
            failure_ = bytes == nullptr ? Failure::no_memory : Failure::unreadable;
            if (shrank) error_ = "The file shrank while it was read";
        }
    }
    ::close(fd);
    if (error_number == 0) return true;
    if (error_.empty()) {
        error_ = failure_ == Failure::not_regular && error_number == EINVAL ? "Not a regular file"
                                                                            : posix::error_text(error_number);
    }
    return false;
}

void WholeFile::close() {
    if (data_ != nullptr) release(data_, size_);
    data_ = nullptr;
    size_ = 0;
    failure_ = Failure::none;
    error_.clear();
}

}  // namespace platform
