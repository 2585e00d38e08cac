#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/file_writing_posix.h"

namespace platform {

struct FileReplacement::State : posix::FileBeingWritten {};

namespace {

std::atomic<unsigned> replacement_counter{0};

// Part of the new files' names, so that two runs beside each other never meet.
const std::string& process_tag() {
    static const std::string tag = std::to_string(::getpid());
    return tag;
}

// Makes every file written on the file system of fd durable; 0 or the errno value.
int sync_file_system(int fd) {
#ifdef __linux__
    return ::syncfs(fd) == 0 ? 0 : errno;
#else
    return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
#endif
}

}  // namespace

FileReplacement::FileReplacement(std::filesystem::path target)
    : target_(std::move(target)), state_(new State) {}

FileReplacement::~FileReplacement() {
    delete state_;
}

bool FileReplacement::target_writable() {
    // Asked in this order, a writable target costs one call.
    found_writable_ = ::access(target_.c_str(), W_OK) == 0;
    if (!found_writable_) {
        const int error_number = errno;
        found_writable_ = ::access(target_.c_str(), F_OK) != 0;  // not there: nothing is refused
        if (!found_writable_) error_ = posix::error_text(error_number);
    }
    return found_writable_;
}

bool FileReplacement::open() {
    abandon();
    error_.clear();
    if (!found_writable_ && !target_writable()) return false;
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    const std::string stem = target_.filename().native();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target_;
        candidate.replace_filename("." + stem + "." + process_tag() + "." +
                                   std::to_string(replacement_counter++) + ".new");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The new file takes over the permissions of the one it replaces.
            if (exists) ::fchmod(fd, existing.st_mode & 07777);
            state_->adopt(fd, std::move(candidate));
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
    return state_->write(bytes, size, error_);
}

bool FileReplacement::write_at(std::uint64_t offset, const void* bytes, std::size_t size) {
    return state_->write_at(offset, bytes, size, error_);
}

bool FileReplacement::commit() {
    if (!state_->is_open()) return posix::refuse_unopened(error_);
    // A full disk may show only when the data are flushed or the file is closed.
    if (::fsync(state_->fd()) != 0 && errno != EINVAL) return state_->fail(errno, error_);
    if (!state_->close(error_)) return false;
    if (::rename(state_->path().c_str(), target_.c_str()) != 0) return state_->fail(errno, error_);
    state_->release();
    return true;
}

bool FileReplacement::commit_into(ReplacementBatch& batch) {
    if (!state_->is_open()) return posix::refuse_unopened(error_);
    struct stat written {};
    if (::fstat(state_->fd(), &written) != 0) return state_->fail(errno, error_);
#ifdef __linux__
    // The write-back starts now and runs beside the rest of the work; the batch waits for it.
    ::sync_file_range(state_->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    if (!state_->close(error_)) return false;
    batch.pending_.push_back({state_->release(), target_, static_cast<std::uint64_t>(written.st_dev)});
    return true;
}

ReplacementBatch::~ReplacementBatch() {
    abandon();
}

std::vector<ReplacementBatch::Failure> ReplacementBatch::commit() {
    const std::vector<Pending> pending = std::move(pending_);
    pending_.clear();
    std::vector<int> errors(pending.size(), 0);
#ifdef __linux__
    // One sync for each file system; a file that is gone or a sync that fails stops the
    // replacements it covers.
    std::vector<std::uint64_t> synced;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const std::uint64_t volume = pending[i].volume;
        if (std::find(synced.begin(), synced.end(), volume) != synced.end()) continue;
        const int fd = ::open(pending[i].temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            errors[i] = errno;
            continue;
        }
        const int error_number = sync_file_system(fd);
        ::close(fd);
        synced.push_back(volume);
        if (error_number == 0) continue;
        for (std::size_t j = i; j < pending.size(); ++j) {
            if (pending[j].volume == volume) errors[j] = error_number;
        }
    }
#else
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const int fd = ::open(pending[i].temporary.c_str(), O_RDONLY | O_CLOEXEC);
        errors[i] = fd < 0 ? errno : sync_file_system(fd);
        if (fd >= 0) ::close(fd);
    }
#endif
    std::vector<Failure> failures;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (errors[i] == 0 && ::rename(pending[i].temporary.c_str(), pending[i].target.c_str()) != 0)
            errors[i] = errno;
        if (errors[i] == 0) continue;
        ::unlink(pending[i].temporary.c_str());
        failures.push_back({i, pending[i].target, posix::error_text(errors[i])});
    }
    return failures;
}

void ReplacementBatch::abandon() {
    for (const Pending& file : pending_) ::unlink(file.temporary.c_str());
    pending_.clear();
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
    state_->give_up();
}

}  // namespace platform
