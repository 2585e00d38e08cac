#include "platform/posix/file_writing_posix.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::posix {

std::string error_text(int error_number) {
    return std::strerror(error_number);
}

bool refuse_unopened(std::string& error) {
    if (error.empty()) error = error_text(EBADF);
    return false;
}

bool write_all(int fd, const void* bytes, std::size_t size, int& error_number) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error_number = errno;
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool write_all_at(int fd, std::uint64_t offset, const void* bytes, std::size_t size, int& error_number) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, next, size, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            error_number = errno;
            return false;
        }
        next += written;
        offset += static_cast<std::uint64_t>(written);
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool close_file(int& fd, int& error_number) {
    const int closing = fd;
    fd = -1;
    if (::close(closing) == 0) return true;
    error_number = errno;
    return false;
}

void close_and_remove(int fd, const std::filesystem::path& path) {
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
}

}  // namespace platform::posix
