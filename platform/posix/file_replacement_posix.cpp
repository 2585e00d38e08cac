#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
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

#ifdef __linux__
// Makes every file written on the file system of fd durable; 0 or the errno value.
constexpr bool kSyncsFileSystem = true;
int sync_file_system(int fd) {
    return ::syncfs(fd) == 0 ? 0 : errno;
}
#else
// Only the file of fd.
constexpr bool kSyncsFileSystem = false;
int sync_file_system(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}
#endif

}  // namespace

FileReplacement::FileReplacement(std::filesystem::path target)
    : target_(std::move(target)), state_(new State) {}

FileReplacement::~FileReplacement() {
    delete state_;
}

bool FileReplacement::target_writable() {
    struct stat existing {};
    int error_number = 0;
    target_exists_ = ::lstat(target_.c_str(), &existing) == 0;
    if (!target_exists_) {
        // Not there: nothing is refused (a missing folder shows when the new file is made).
    } else if (S_ISLNK(existing.st_mode)) {
        // A link is replaced, never written through: what it leads to is not asked.
    } else if (S_ISDIR(existing.st_mode)) {
        // A folder may be written, but no file can be renamed over it.
        error_number = EISDIR;
    } else if (::access(target_.c_str(), W_OK) != 0) {
        error_number = errno;
    }
    found_writable_ = error_number == 0;
    if (!found_writable_) error_ = posix::error_text(error_number);
    return found_writable_;
}

bool FileReplacement::open() {
    abandon();
    error_.clear();
    if (!found_writable_ && !target_writable()) return false;
    // The new file takes over the permissions of the file it replaces; a link has none of its own.
    struct stat existing {};
    const bool exists = ::lstat(target_.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target_;
        candidate.replace_filename(
            hidden_new_name(target_, process_tag() + "." + std::to_string(replacement_counter++)));
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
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

std::filesystem::path FileReplacement::hand_over(bool to_be_made_durable) {
    if (!state_->is_open()) {
        posix::refuse_unopened(error_);
        return {};
    }
#ifdef __linux__
    // The write-back starts now and runs beside the rest of the work; make_durable waits for it.
    if (to_be_made_durable) ::sync_file_range(state_->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)to_be_made_durable;
#endif
    if (!state_->close(error_)) return {};
    return state_->release();
}

std::vector<std::string> make_durable(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> errors(files.size());
    // The file systems synced so far, and what their sync gave.
    std::vector<std::pair<dev_t, int>> synced;
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat status {};
        if (::stat(files[i].c_str(), &status) != 0) {
            errors[i] = posix::error_text(errno);
            continue;
        }
        auto done = std::find_if(synced.begin(), synced.end(),
                                 [&status](const auto& volume) { return volume.first == status.st_dev; });
        if (done == synced.end() || !kSyncsFileSystem) {
            // A new file takes the permissions of the one it replaces, which may let it be opened
            // for writing only. A file that cannot be opened at all fails alone: the next one of
            // its file system syncs it.
            int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0 && errno == EACCES) fd = ::open(files[i].c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) {
                errors[i] = posix::error_text(errno);
                continue;
            }
            synced.emplace_back(status.st_dev, sync_file_system(fd));
            ::close(fd);
            done = synced.end() - 1;
        }
        if (done->second != 0) errors[i] = posix::error_text(done->second);
    }
    return errors;
}

bool rename_over(const std::filesystem::path& new_file, const std::filesystem::path& target,
                 std::string& error) {
    if (::rename(new_file.c_str(), target.c_str()) == 0) return true;
    error = posix::error_text(errno);
    return false;
}

void remove_new_file(const std::filesystem::path& new_file) {
    ::unlink(new_file.c_str());
}

namespace {

// A copy of the file (or link) at target at the hidden path, durable once made: for file systems
// that give a file one name only.
bool copy_aside(const std::filesystem::path& target, const struct stat& status,
                const std::filesystem::path& copy, std::string& error) {
    if (S_ISLNK(status.st_mode)) {
        std::error_code failure;
        const std::filesystem::path pointed = std::filesystem::read_symlink(target, failure);
        if (!failure) std::filesystem::create_symlink(pointed, copy, failure);
        if (failure) error = failure.message();
        return !failure;
    }
    const int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        error = posix::error_text(errno);
        return false;
    }
    posix::FileBeingWritten out;
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777);
    bool done = fd >= 0;
    if (done) {
        out.adopt(fd, copy);
    } else {
        error = posix::error_text(errno);
    }
    std::vector<char> buffer(done ? 1 << 20 : 0);
    while (done) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) done = out.fail(errno, error);
            break;
        }
        done = out.write(buffer.data(), static_cast<std::size_t>(got), error);
    }
    ::close(in);
    if (done && ::fsync(out.fd()) != 0 && errno != EINVAL) done = out.fail(errno, error);
    if (done) done = out.close(error);
    if (done) out.release();
    return done;
}

// What stands at target, for keeping it aside: false when nothing does, or (with error) when it
// cannot be kept.
bool old_file_there(const std::filesystem::path& target, struct stat& status, std::string& error) {
    error.clear();
    if (::lstat(target.c_str(), &status) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) error = posix::error_text(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        error = posix::error_text(EISDIR);
        return false;
    }
    return true;
}

// Renames from to a name where nothing stands: 0, EEXIST when something stands there, else the
// errno value.
int rename_to_free_name(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot keep a name from being taken: asked first.
#endif
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::filesystem::path old_file_name(const std::filesystem::path& target) {
    std::filesystem::path kept = target;
    kept.replace_filename(
        hidden_old_name(target, process_tag() + "." + std::to_string(replacement_counter++)));
    return kept;
}

}  // namespace

std::filesystem::path keep_old_file(const std::filesystem::path& target, std::string& error) {
    error.clear();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path kept = old_file_name(target);
        // A second name of the very file (or link: linkat follows none).
        if (::linkat(AT_FDCWD, target.c_str(), AT_FDCWD, kept.c_str(), 0) == 0) return kept;
        if (errno == EEXIST) continue;
        // Nothing there, a folder, or a file system that gives a file one name only.
        struct stat status {};
        if (!old_file_there(target, status, error)) return {};
        if (copy_aside(target, status, kept, error)) return kept;
        return {};
    }
    error = posix::error_text(EEXIST);
    return {};
}

std::filesystem::path set_aside_old_file(const std::filesystem::path& target, std::string& error) {
    struct stat status {};
    if (!old_file_there(target, status, error)) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path aside = old_file_name(target);
        const int renamed = rename_to_free_name(target, aside);
        if (renamed == 0) return aside;
        if (renamed == EEXIST) continue;
        error = posix::error_text(renamed);
        return {};
    }
    error = posix::error_text(EEXIST);
    return {};
}

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

void FileReplacement::abandon() {
    state_->give_up();
}

}  // namespace platform
