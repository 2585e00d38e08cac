#include "platform/win32/file_writing_win32.h"

#include "platform/platform.h"

namespace platform::win32 {

namespace {

// WriteFile counts in a DWORD: larger buffers go in pieces of this size.
constexpr std::size_t largest_write = 0x4000000;

}  // namespace

std::string error_text(DWORD code) {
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

bool refuse_unopened(std::string& error) {
    if (error.empty()) error = error_text(ERROR_INVALID_HANDLE);
    return false;
}

bool write_all(HANDLE handle, const void* bytes, std::size_t size, DWORD& code) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(size > largest_write ? largest_write : size);
        DWORD written = 0;
        if (!::WriteFile(handle, next, chunk, &written, nullptr) || written == 0) {
            code = ::GetLastError();
            return false;
        }
        next += written;
        size -= written;
    }
    return true;
}

bool write_all_at(HANDLE handle, std::uint64_t offset, const void* bytes, std::size_t size, DWORD& code) {
    // A positioned write moves the file pointer of a synchronous handle: put it back after.
    LARGE_INTEGER zero{}, current{};
    if (!::SetFilePointerEx(handle, zero, &current, FILE_CURRENT)) {
        code = ::GetLastError();
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(size > largest_write ? largest_write : size);
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(offset);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!::WriteFile(handle, next, chunk, &written, &position) || written == 0) {
            code = ::GetLastError();
            return false;
        }
        next += written;
        offset += written;
        size -= written;
    }
    if (!::SetFilePointerEx(handle, current, nullptr, FILE_BEGIN)) {
        code = ::GetLastError();
        return false;
    }
    return true;
}

bool close_file(HANDLE& handle, DWORD& code) {
    HANDLE closing = handle;
    handle = INVALID_HANDLE_VALUE;
    if (::CloseHandle(closing)) return true;
    code = ::GetLastError();
    return false;
}

void close_and_remove(HANDLE handle, const std::filesystem::path& path) {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    ::DeleteFileW(path.c_str());
}

}  // namespace platform::win32
