#include <fcntl.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "platform/posix/file_writing_posix.h"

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
        error_ = posix::error_text(errno);
        return false;
    }
    state_ = new State{fd};
    return true;
}

bool NewFile::write(const void* bytes, std::size_t size) {
    if (state_ == nullptr) return posix::refuse_unopened(error_);
    int error_number = 0;
    if (posix::write_all(state_->fd, bytes, size, error_number)) return true;
    error_ = posix::error_text(error_number);
    abandon();
    return false;
}

bool NewFile::close() {
    if (state_ == nullptr) return posix::refuse_unopened(error_);
    int error_number = 0;
    if (!posix::close_file(state_->fd, error_number)) {
        error_ = posix::error_text(error_number);
        abandon();
        return false;
    }
    delete state_;
    state_ = nullptr;
    return true;
}

void NewFile::abandon() {
    if (state_ == nullptr) return;
    posix::close_and_remove(state_->fd, path_);
    delete state_;
    state_ = nullptr;
}

}  // namespace platform
