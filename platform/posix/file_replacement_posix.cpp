#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/file_writing_posix.h"

namespace platform {

struct FileReplacement::State {
    int fd = -1;
};

namespace {

std::atomic<unsigned> replacement_counter{0};

}  // namespace

FileReplacement::FileReplacement(std::filesystem::path target) : target_(std::move(target)) {}

FileReplacement::~FileReplacement() {
    abandon();
}

bool FileReplacement::open() {
    abandon();
    error_.clear();
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && ::access(target_.c_str(), W_OK) != 0) {
        error_ = posix::error_text(errno);
        return false;
    }
    const std::string stem = target_.filename().native();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target_;
        candidate.replace_filename("." + stem + "." + std::to_string(::getpid()) + "." +
                                   std::to_string(replacement_counter++) + ".new");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The new file takes over the permissions of the one it replaces.
            if (exists) ::fchmod(fd, existing.st_mode & 07777);
            state_ = new State{fd};
            temporary_ = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) {
            error_ = posix::error_text(errno);
            return false;
        }
    }
    error_ = posix::error_text(EEXIST);
    return false;
}

bool FileReplacement::write(const void* bytes, std::size_t size) {
    if (state_ == nullptr) return posix::refuse_unopened(error_);
    int error_number = 0;
    if (posix::write_all(state_->fd, bytes, size, error_number)) return true;
    error_ = posix::error_text(error_number);
    abandon();
    return false;
}

bool FileReplacement::write_at(std::uint64_t offset, const void* bytes, std::size_t size) {
    if (state_ == nullptr) return posix::refuse_unopened(error_);
    int error_number = 0;
    if (posix::write_all_at(state_->fd, offset, bytes, size, error_number)) return true;
    error_ = posix::error_text(error_number);
    abandon();
    return false;
}

bool FileReplacement::commit() {
    if (state_ == nullptr) return posix::refuse_unopened(error_);
    const auto fail = [this](int error_number) {
        error_ = posix::error_text(error_number);
        abandon();
        return false;
    };
    // A full disk may show only when the data are flushed or the file is closed.
    if (::fsync(state_->fd) != 0 && errno != EINVAL) return fail(errno);
    int error_number = 0;
    if (!posix::close_file(state_->fd, error_number)) return fail(error_number);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
    delete state_;
    state_ = nullptr;
    temporary_.clear();
    return true;
}

bool copy_file_replacing(const std::filesystem::path& source, const std::filesystem::path& target,
                         std::string& error) {
    error.clear();
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = posix::error_text(errno);
        return false;
    }
    FileReplacement out(target);
    bool done = out.open();
    std::vector<char> buffer(1 << 20);
    while (done) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = posix::error_text(errno);
            out.abandon();
            done = false;
            break;
        }
        if (got == 0) break;
        done = out.write(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(in);
    if (done) done = out.commit();
    if (!done && error.empty()) error = out.error();
    return done;
}

void FileReplacement::abandon() {
    if (state_ == nullptr) return;
    posix::close_and_remove(state_->fd, temporary_);
    delete state_;
    state_ = nullptr;
    temporary_.clear();
}

}  // namespace platform
