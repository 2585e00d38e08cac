/*
 * Gives read-only access to all bytes of a regular file through data_ and size_. A file of at most
 * 64 KiB is copied into the read_ buffer and a larger one is mapped privately, while an empty file
 * opens with no bytes. open starts with close, so opening again releases the previous file, and a
 * failure leaves the system's error text in error_. close tells the two storages apart by whether
 * read_ is empty, which works because a copied file always has at least one byte.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/platform.h"
#include "platform/posix/file_writing_posix.h"

namespace platform {

namespace {

// A file up to this size is read: mapping and unmapping cost more than copying its bytes.
constexpr std::size_t kReadLimit = std::size_t{64} << 10;

}  // namespace

MappedFile::~MappedFile() {
    close();
}

bool MappedFile::open(const std::filesystem::path& path) {
    close();
    error_.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = posix::error_text(errno);
        return false;
    }
    struct stat status {};
    int error_number = 0;
    if (::fstat(fd, &status) != 0) {
        error_number = errno;
    } else if (!S_ISREG(status.st_mode)) {
        // A pipe or a device is reported with EISDIR's text too, since every file that is not
        // regular takes this branch.
        error_number = EISDIR;
    } else if (static_cast<std::uint64_t>(status.st_size) > std::numeric_limits<std::size_t>::max()) {
        error_number = EFBIG;
    } else if (status.st_size > 0 && static_cast<std::uint64_t>(status.st_size) <= kReadLimit) {
        read_.resize(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        while (done < read_.size()) {
            const ssize_t got = ::read(fd, read_.data() + done, read_.size() - done);
            // A read cut short by a signal is tried again, and the loop resumes at the offset
            // reached so far.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                error_number = got < 0 ? errno : EIO;  // shorter than its size: changed meanwhile
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        if (error_number == 0) {
            data_ = read_.data();
            size_ = read_.size();
        } else {
            // Emptying the buffer leaves data_ null, so close has nothing to release after a
            // failed open.
            read_.clear();
        }
    } else if (status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (address == MAP_FAILED) {
            error_number = errno;
        } else {
            data_ = static_cast<const std::uint8_t*>(address);
            size_ = size;
        }
    }
    ::close(fd);  // the mapping keeps the file
    if (error_number == 0) return true;
    error_ = posix::error_text(error_number);
    return false;
}

void MappedFile::close() {
    if (!read_.empty()) {
        read_.clear();
    } else if (data_ != nullptr) {
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
