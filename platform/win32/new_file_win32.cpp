/*
 * Creates a file that must not exist yet and writes it through a FileBeingWritten. That object
 * removes the file on any failure, or when the NewFile goes away before a successful close. After
 * a successful close, the path is released so the written file stays.
 */
#include <string>

#include "platform/platform.h"
#include "platform/win32/file_writing_win32.h"

namespace platform {

struct NewFile::State : win32::FileBeingWritten {};

NewFile::NewFile(std::filesystem::path path) : path_(std::move(path)), state_(new State) {}

NewFile::~NewFile() {
    delete state_;
}

bool NewFile::open() {
    abandon();
    error_.clear();
    existed_ = false;
    HANDLE handle =
        ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // Either code means the name was taken, which lets callers tell a name clash apart from
        // other failures.
        existed_ = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        error_ = win32::error_text(code);
        return false;
    }
    state_->adopt(handle, path_);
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
