#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

struct NewFile::State {
    int fd = -1;
};

NewFile::NewFile(std::filesystem::path path) : path_(std::move(path)) {}

NewFile::~NewFile() {
    abandon();
}

bool NewFile::open() {
    abandon();
    error_.clear();
    existed_ = false;
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        existed_ = errno == EEXIST;
        error_ = std::strerror(errno);
        return false;
    }
    state_ = new State{fd};
    return true;
}

bool NewFile::write(const void* bytes, std::size_t size) {
    if (state_ == nullptr) {
        if (error_.empty()) error_ = std::strerror(EBADF);
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(state_->fd, next, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error_ = std::strerror(errno);
            abandon();
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool NewFile::close() {
    if (state_ == nullptr) {
        if (error_.empty()) error_ = std::strerror(EBADF);
        return false;
    }
    const int fd = state_->fd;
    state_->fd = -1;
    if (::close(fd) != 0) {
        error_ = std::strerror(errno);
        abandon();
        return false;
    }
    delete state_;
    state_ = nullptr;
    return true;
}

void NewFile::abandon() {
    if (state_ == nullptr) return;
    if (state_->fd >= 0) ::close(state_->fd);
    ::unlink(path_.c_str());
    delete state_;
    state_ = nullptr;
}

}  // namespace platform
