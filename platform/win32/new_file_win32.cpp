#include <string>

#include "platform/platform.h"
#include "platform/win32/file_writing_win32.h"

namespace platform {

struct NewFile::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

NewFile::NewFile(std::filesystem::path path) : path_(std::move(path)) {}

NewFile::~NewFile() {
    abandon();
}

bool NewFile::open() {
    abandon();
    error_.clear();
    existed_ = false;
    HANDLE handle =
        ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        existed_ = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        error_ = win32::error_text(code);
        return false;
    }
    state_ = new State{handle};
    return true;
}

bool NewFile::write(const void* bytes, std::size_t size) {
    if (state_ == nullptr) return win32::refuse_unopened(error_);
    DWORD code = 0;
    if (win32::write_all(state_->handle, bytes, size, code)) return true;
    error_ = win32::error_text(code);
    abandon();
    return false;
}

bool NewFile::close() {
    if (state_ == nullptr) return win32::refuse_unopened(error_);
    DWORD code = 0;
    if (!win32::close_file(state_->handle, code)) {
        error_ = win32::error_text(code);
        abandon();
        return false;
    }
    delete state_;
    state_ = nullptr;
    return true;
}

void NewFile::abandon() {
    if (state_ == nullptr) return;
    win32::close_and_remove(state_->handle, path_);
    delete state_;
    state_ = nullptr;
}

}  // namespace platform
