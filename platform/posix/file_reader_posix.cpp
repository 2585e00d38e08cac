/*
 * Opens a path as a regular file and reads it at given offsets. open_regular_file opens without
 * blocking and checks the type on the open descriptor, sorting failures into missing, unreadable
 * or not regular; FileReader::open closes any earlier file first, and close resets handle, size,
 * failure and error together.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/platform.h"
#include "platform/posix/file_reading_posix.h"
#include "platform/posix/file_writing_posix.h"

namespace platform {

namespace posix {

int open_regular_file(const std::filesystem::path& path, std::uint64_t& size, WholeFile::Failure& failure,
                      std::string& error) {
    using Failure = WholeFile::Failure;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing path, or a prefix part that is not a folder, counts as missing; any other
        // failure to open counts as unreadable.
        failure = errno == ENOENT || errno == ENOTDIR ? Failure::missing : Failure::unreadable;
        error = error_text(errno);
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        failure = Failure::unreadable;
        error = error_text(errno);
    } else if (!S_ISREG(status.st_mode)) {
        failure = Failure::not_regular;
        error = S_ISDIR(status.st_mode) ? error_text(EISDIR) : "Not a regular file";
    } else {
        size = static_cast<std::uint64_t>(status.st_size);
        return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace posix

FileReader::~FileReader() {
    close();
}

bool FileReader::open(const std::filesystem::path& path) {
    close();
    const int fd = posix::open_regular_file(path, size_, failure_, error_);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

std::optional<std::size_t> FileReader::read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) {
    if (!is_open()) {
        posix::refuse_unopened(error_);
        return std::nullopt;
    }
    constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Stops once offset + done would pass the largest off_t; written as a subtraction so the
        // check itself cannot overflow.
        if (offset > kLargestOffset - done) break;  // past any end a file can have
        const ssize_t got = ::pread(static_cast<int>(handle_), bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_ = posix::error_text(errno);
            return std::nullopt;
        }
        if (got == 0) break;  // the end of the file
        done += static_cast<std::size_t>(got);
    }
    // A count below the span's size means the file ended first; nullopt only for a read error or
    // an unopened reader.
    return done;
}

void FileReader::close() {
    if (is_open()) ::close(static_cast<int>(handle_));
    handle_ = kClosed;
    size_ = 0;
    failure_ = Failure::none;
    error_.clear();
}

}  // namespace platform
