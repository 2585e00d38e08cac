// windows.h comes first: the other Windows headers build on it.
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

struct FileReplacement::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {

std::atomic<unsigned> replacement_counter{0};

std::string describe(DWORD code, const std::filesystem::path& path) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : L"Error " + std::to_wstring(code);
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    (void)path;
    return from_path(std::filesystem::path(message));
}

}  // namespace

FileReplacement::FileReplacement(std::filesystem::path target) : target_(std::move(target)) {}

FileReplacement::~FileReplacement() {
    abandon();
}

bool FileReplacement::open() {
    abandon();
    error_.clear();
    const DWORD attributes = ::GetFileAttributesW(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error_ = describe(ERROR_ACCESS_DENIED, target_);
        return false;
    }
    const std::wstring stem = target_.filename().native();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target_;
        candidate.replace_filename(L"." + stem + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                                   std::to_wstring(replacement_counter++) + L".new");
        HANDLE handle = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            state_ = new State{handle};
            temporary_ = std::move(candidate);
            return true;
        }
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error_ = describe(code, target_);
            return false;
        }
    }
    error_ = describe(ERROR_FILE_EXISTS, target_);
    return false;
}

bool FileReplacement::write(const void* bytes, std::size_t size) {
    if (state_ == nullptr) {
        if (error_.empty()) error_ = describe(ERROR_INVALID_HANDLE, target_);
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD chunk = size > 0x4000000 ? 0x4000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(state_->handle, next, chunk, &written, nullptr) || written == 0) {
            error_ = describe(::GetLastError(), target_);
            abandon();
            return false;
        }
        next += written;
        size -= written;
    }
    return true;
}

bool FileReplacement::write_at(std::uint64_t offset, const void* bytes, std::size_t size) {
    if (state_ == nullptr) {
        if (error_.empty()) error_ = describe(ERROR_INVALID_HANDLE, target_);
        return false;
    }
    // A positioned write moves the file pointer of a synchronous handle: put it back after.
    LARGE_INTEGER zero{}, current{};
    if (!::SetFilePointerEx(state_->handle, zero, &current, FILE_CURRENT)) {
        error_ = describe(::GetLastError(), target_);
        abandon();
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD chunk = size > 0x4000000 ? 0x4000000 : static_cast<DWORD>(size);
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(offset);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!::WriteFile(state_->handle, next, chunk, &written, &position) || written == 0) {
            error_ = describe(::GetLastError(), target_);
            abandon();
            return false;
        }
        next += written;
        offset += written;
        size -= written;
    }
    if (!::SetFilePointerEx(state_->handle, current, nullptr, FILE_BEGIN)) {
        error_ = describe(::GetLastError(), target_);
        abandon();
        return false;
    }
    return true;
}

bool FileReplacement::commit() {
    if (state_ == nullptr) {
        if (error_.empty()) error_ = describe(ERROR_INVALID_HANDLE, target_);
        return false;
    }
    if (!::FlushFileBuffers(state_->handle)) {
        error_ = describe(::GetLastError(), target_);
        abandon();
        return false;
    }
    HANDLE handle = state_->handle;
    state_->handle = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) {
        error_ = describe(::GetLastError(), target_);
        abandon();
        return false;
    }
    if (!::MoveFileExW(temporary_.c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error_ = describe(::GetLastError(), target_);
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
    HANDLE in = ::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        error = describe(::GetLastError(), source);
        return false;
    }
    FileReplacement out(target);
    bool done = out.open();
    std::vector<char> buffer(1 << 20);
    while (done) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            error = describe(::GetLastError(), source);
            out.abandon();
            done = false;
            break;
        }
        if (got == 0) break;
        done = out.write(buffer.data(), got);
    }
    ::CloseHandle(in);
    if (done) done = out.commit();
    if (!done && error.empty()) error = out.error();
    return done;
}

void FileReplacement::abandon() {
    if (state_ == nullptr) return;
    if (state_->handle != INVALID_HANDLE_VALUE) ::CloseHandle(state_->handle);
    ::DeleteFileW(temporary_.c_str());
    delete state_;
    state_ = nullptr;
    temporary_.clear();
}

}  // namespace platform
