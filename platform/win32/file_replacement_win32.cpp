#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/file_attributes_win32.h"
#include "platform/win32/file_writing_win32.h"

namespace platform {

struct FileReplacement::State : win32::FileBeingWritten {};

namespace {

std::atomic<unsigned> replacement_counter{0};

}  // namespace

FileReplacement::FileReplacement(std::filesystem::path target)
    : target_(std::move(target)), state_(new State) {}

FileReplacement::~FileReplacement() {
    delete state_;
}

bool FileReplacement::target_writable() {
    const DWORD attributes = ::GetFileAttributesW(target_.c_str());
    DWORD code = 0;
    target_exists_ = attributes != INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Not there: nothing is refused (a missing folder shows when the new file is made).
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        code = ERROR_ACCESS_DENIED;  // no file can be moved over a folder
    } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        code = ERROR_ACCESS_DENIED;
    }
    found_writable_ = code == 0;
    if (!found_writable_) error_ = win32::error_text(code);
    return found_writable_;
}

bool FileReplacement::open() {
    abandon();
    error_.clear();
    if (!found_writable_ && !target_writable()) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target_;
        candidate.replace_filename(hidden_new_name(
            target_, std::to_string(::GetCurrentProcessId()) + "." + std::to_string(replacement_counter++)));
        HANDLE handle = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      win32::hidden_new_file_attributes, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            state_->adopt(handle, std::move(candidate));
            return true;
        }
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error_ = win32::error_text(code);
            return false;
        }
    }
    error_ = win32::error_text(ERROR_FILE_EXISTS);
    return false;
}

bool FileReplacement::write(const void* bytes, std::size_t size) {
    return state_->write(bytes, size, error_);
}

bool FileReplacement::write_at(std::uint64_t offset, const void* bytes, std::size_t size) {
    return state_->write_at(offset, bytes, size, error_);
}

bool FileReplacement::commit() {
    if (!state_->is_open()) return win32::refuse_unopened(error_);
    if (!::FlushFileBuffers(state_->handle())) return state_->fail(::GetLastError(), error_);
    // Shown from the moment it takes the target's name.
    if (const DWORD code = win32::take_hidden_off(state_->handle()); code != 0)
        return state_->fail(code, error_);
    if (!state_->close(error_)) return false;
    if (!::MoveFileExW(state_->path().c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return state_->fail(::GetLastError(), error_);
    state_->release();
    return true;
}

std::filesystem::path FileReplacement::hand_over(bool) {
    if (!state_->close(error_)) return {};
    return state_->release();
}

std::vector<std::string> make_durable(const std::vector<std::filesystem::path>& files) {
    // Windows flushes no set of files at once for a program without administrator rights: the
    // files are flushed one after the other once all are written, most of their data already on
    // its way by then.
    std::vector<std::string> errors(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        HANDLE handle = ::CreateFileW(files[i].c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE || !::FlushFileBuffers(handle))
            errors[i] = win32::error_text(::GetLastError());
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    return errors;
}

bool rename_over(const std::filesystem::path& new_file, const std::filesystem::path& target,
                 std::string& error) {
    // The file that takes the target's name is shown; one that stays under its hidden name is
    // hidden again. A new file (not an old one kept aside) has no attributes but the hidden one
    // and those every new file has.
    const std::optional<HiddenName> hidden = parse_hidden_name(from_path(new_file.filename()));
    const DWORD code =
        hidden && !hidden->old ? win32::take_hidden_off_new_file(new_file) : win32::take_hidden_off(new_file);
    if (code != 0) {
        error = win32::error_text(code);
        return false;
    }
    // Not written through: the data are on the disk already where a file is replaced, and either
    // name, old or new, shows a whole file until the system writes the move out.
    if (::MoveFileExW(new_file.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    error = win32::error_text(::GetLastError());
    win32::put_hidden_on(new_file);
    return false;
}

void remove_new_file(const std::filesystem::path& new_file) {
    ::DeleteFileW(new_file.c_str());
}

namespace {

// Something that may be kept aside stands at target: false when nothing does, or (with error)
// when it cannot be kept. attributes are its attributes.
bool old_file_there(const std::filesystem::path& target, DWORD& attributes, std::string& error) {
    error.clear();
    attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) error = win32::error_text(code);
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = win32::error_text(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

std::filesystem::path old_file_name(const std::filesystem::path& target) {
    std::filesystem::path kept = target;
    kept.replace_filename(hidden_old_name(
        target, std::to_string(::GetCurrentProcessId()) + "." + std::to_string(replacement_counter++)));
    return kept;
}

bool name_taken(DWORD code) {
    return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
}

}  // namespace

std::filesystem::path keep_old_file(const std::filesystem::path& target, std::string& error) {
    DWORD attributes = 0;
    if (!old_file_there(target, attributes, error)) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path kept = old_file_name(target);
        // A second name shares the file's attributes, so it is not hidden: the file at target is.
        if (::CreateHardLinkW(kept.c_str(), target.c_str(), nullptr)) return kept;
        DWORD code = ::GetLastError();
        if (name_taken(code)) continue;
        // A file system without second names (FAT): a copy, flushed.
        if (::CopyFileW(target.c_str(), kept.c_str(), TRUE)) {
            HANDLE copy = ::CreateFileW(kept.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            const bool flushed = copy != INVALID_HANDLE_VALUE && ::FlushFileBuffers(copy);
            if (!flushed) code = ::GetLastError();
            if (copy != INVALID_HANDLE_VALUE) ::CloseHandle(copy);
            if (flushed) {
                win32::put_hidden_on(kept);
                return kept;
            }
            ::DeleteFileW(kept.c_str());
        } else {
            code = ::GetLastError();
        }
        error = win32::error_text(code);
        return {};
    }
    error = win32::error_text(ERROR_FILE_EXISTS);
    return {};
}

std::filesystem::path set_aside_old_file(const std::filesystem::path& target, std::string& error) {
    DWORD attributes = 0;
    if (!old_file_there(target, attributes, error)) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path aside = old_file_name(target);
        // Without MOVEFILE_REPLACE_EXISTING: a name taken is tried again under the next one. A
        // file that another program holds open without leave to delete it is not moved.
        if (::MoveFileExW(target.c_str(), aside.c_str(), 0)) {
            // Hidden once it has left the target's name, never before.
            win32::put_hidden_on(aside, attributes);
            return aside;
        }
        const DWORD code = ::GetLastError();
        if (name_taken(code)) continue;
        error = win32::error_text(code);
        return {};
    }
    error = win32::error_text(ERROR_FILE_EXISTS);
    return {};
}

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(handle, &information);
    ::CloseHandle(handle);
    if (!known) return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber,
                        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

void FileReplacement::abandon() {
    state_->give_up();
}

}  // namespace platform
