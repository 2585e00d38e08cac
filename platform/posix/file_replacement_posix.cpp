#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct FileReplacement::State {
    int fd = -1;
};

namespace {

std::atomic<unsigned> replacement_counter{0};

std::string describe(int error_number, const std::filesystem::path& path) {
    (void)path;
    return std::strerror(error_number);
}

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
        error_ = describe(errno, target_);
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
            error_ = describe(errno, target_);
            return false;
        }
    }
    error_ = describe(EEXIST, target_);
    return false;
}

bool FileReplacement::write(const void* bytes, std::size_t size) {
    if (state_ == nullptr) {
        if (error_.empty()) error_ = describe(EBADF, target_);
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(state_->fd, next, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error_ = describe(errno, target_);
            abandon();
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool FileReplacement::write_at(std::uint64_t offset, const void* bytes, std::size_t size) {
    if (state_ == nullptr) {
        if (error_.empty()) error_ = describe(EBADF, target_);
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::pwrite(state_->fd, next, size, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) continue;
            error_ = describe(errno, target_);
            abandon();
            return false;
        }
        next += written;
        offset += static_cast<std::uint64_t>(written);
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool FileReplacement::commit() {
    if (state_ == nullptr) {
        if (error_.empty()) error_ = describe(EBADF, target_);
        return false;
    }
    // A full disk may show only when the data are flushed or the file is closed.
    if (::fsync(state_->fd) != 0 && errno != EINVAL) {
        error_ = describe(errno, target_);
        abandon();
        return false;
    }
    const int fd = state_->fd;
    state_->fd = -1;
    if (::close(fd) != 0) {
        error_ = describe(errno, target_);
        abandon();
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = describe(errno, target_);
        abandon();
        return false;
    }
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
        error = describe(errno, source);
        return false;
    }
    FileReplacement out(target);
    bool done = out.open();
    std::vector<char> buffer(1 << 20);
    while (done) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = describe(errno, source);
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
    if (state_->fd >= 0) ::close(state_->fd);
    ::unlink(temporary_.c_str());
    delete state_;
    state_ = nullptr;
    temporary_.clear();
}

}  // namespace platform
