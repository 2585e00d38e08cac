/*
 * Creates a file under a name that must not exist yet and passes its descriptor to State, which is
 * the shared POSIX writing helper. write, close and abandon forward to that helper. open first
 * abandons any file still in progress.
 */
#include <fcntl.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"
#include "platform/posix/file_writing_posix.h"

namespace platform {

struct NewFile::State : posix::FileBeingWritten {};

NewFile::NewFile(std::filesystem::path path) : path_(std::move(path)), state_(new State) {}

NewFile::~NewFile() {
    delete state_;
}

bool NewFile::open() {
    abandon();
    error_.clear();
    existed_ = false;
    // O_EXCL makes an existing name fail with EEXIST, which sets existed_, instead of truncating
    // that file.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        existed_ = errno == EEXIST;
        error_ = posix::error_text(errno);
        return false;
    }
    state_->adopt(fd, path_);
    return true;
}

bool NewFile::write(const void* bytes, std::size_t size) {
    return state_->write(bytes, size, error_);
}

bool NewFile::close() {
    if (!state_->close(error_)) return false;
    state_->release();
    return true;
}

void NewFile::abandon() {
    state_->give_up();
}

}  // namespace platform
