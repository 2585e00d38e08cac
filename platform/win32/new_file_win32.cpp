// windows.h comes first: the other Windows headers build on it.
#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace platform {

struct NewFile::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

std::string describe(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : L"Error " + std::to_wstring(code);
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return from_path(std::filesystem::path(message));
}

}  // namespace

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
        error_ = describe(code);
        return false;
    }
    state_ = new State{handle};
    return true;
}

bool NewFile::write(const void* bytes, std::size_t size) {
    if (state_ == nullptr) {
        if (error_.empty()) error_ = describe(ERROR_INVALID_HANDLE);
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD chunk = size > 0x4000000 ? 0x4000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(state_->handle, next, chunk, &written, nullptr) || written == 0) {
            error_ = describe(::GetLastError());
            abandon();
            return false;
        }
        next += written;
        size -= written;
    }
    return true;
}

bool NewFile::close() {
    if (state_ == nullptr) {
        if (error_.empty()) error_ = describe(ERROR_INVALID_HANDLE);
        return false;
    }
    HANDLE handle = state_->handle;
    state_->handle = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) {
        error_ = describe(::GetLastError());
        abandon();
        return false;
    }
    delete state_;
    state_ = nullptr;
    return true;
}

void NewFile::abandon() {
    if (state_ == nullptr) return;
    if (state_->handle != INVALID_HANDLE_VALUE) ::CloseHandle(state_->handle);
    ::DeleteFileW(path_.c_str());
    delete state_;
    state_ = nullptr;
}

}  // namespace platform
