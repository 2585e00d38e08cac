/*
 * Carries out FileBeingWritten's steps on a descriptor. Writes loop until every byte is out, and
 * each failure goes through fail to give_up, which closes and unlinks the file; release detaches
 * the path so that later cleanup leaves the file in place.
 */
#include "platform/posix/file_writing_posix.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::posix {

std::string error_text(int error_number) {
    return std::strerror(error_number);
}

bool refuse_unopened(std::string& error) {
    if (error.empty()) error = error_text(EBADF);
    return false;
}

void FileBeingWritten::adopt(int fd, std::filesystem::path path) {
    // A file held before is closed and removed first, so adopting twice never leaks a descriptor.
    give_up();
    fd_ = fd;
    path_ = std::move(path);
}

bool FileBeingWritten::write(const void* bytes, std::size_t size, std::string& error) {
    if (!is_open()) return refuse_unopened(error);
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // write may take fewer bytes than asked; the loop advances by what was written and retries
        // after EINTR.
        const ssize_t written = ::write(fd_, next, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(errno, error);
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool FileBeingWritten::write_at(std::uint64_t offset, const void* bytes, std::size_t size,
                                std::string& error) {
    if (!is_open()) return refuse_unopened(error);
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // pwrite leaves the file position alone, so offset itself advances: 10 bytes at 100,
        // written as 6 then 4, go to 100 and then 106.
        const ssize_t written = ::pwrite(fd_, next, size, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(errno, error);
        }
        next += written;
        offset += static_cast<std::uint64_t>(written);
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool FileBeingWritten::close(std::string& error) {
    if (!is_open()) return refuse_unopened(error);
    // fd_ is cleared before closing, so when close fails, fail's give_up only unlinks and never
    // closes the descriptor twice.
    const int closing = std::exchange(fd_, -1);
    // A full disk may show only now; the descriptor is gone either way.
    if (::close(closing) != 0) return fail(errno, error);
    return true;
}

bool FileBeingWritten::fail(int error_number, std::string& error) {
    error = error_text(error_number);
    give_up();
    return false;
}

void FileBeingWritten::give_up() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

std::filesystem::path FileBeingWritten::release() {
    return std::exchange(path_, {});
}

}  // namespace platform::posix
