/*
 * Wraps a handle on a newly written file so that any failed step closes and deletes it instead of
 * leaving a partial file. adopt takes the handle and path, and write and write_at push the bytes.
 * close closes the handle, and release hands the path over so that neither a later failure nor the
 * destructor deletes the file. Every failure goes through fail, which turns the system code into
 * UTF-8 text with error_text and then calls give_up.
 */
#include "platform/win32/file_writing_win32.h"

#include <utility>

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
    // System messages end in ".\r\n", as in "There is not enough space on the disk.\r\n"; trimming
    // these characters from the back leaves the bare sentence.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return from_path(std::filesystem::path(message));
}

bool refuse_unopened(std::string& error) {
    // Only an empty error is filled, so a refused step that comes after a real failure keeps the
    // cause of that failure.
    if (error.empty()) error = error_text(ERROR_INVALID_HANDLE);
    return false;
}

void FileBeingWritten::adopt(HANDLE handle, std::filesystem::path path) {
    // Any file held before is closed and deleted first, so adopting twice leaves nothing behind.
    give_up();
    handle_ = handle;
    path_ = std::move(path);
}

bool FileBeingWritten::write(const void* bytes, std::size_t size, std::string& error) {
    if (!is_open()) return refuse_unopened(error);
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // Larger sizes go in 64 MiB pieces: 150 MiB is written as 64, 64 and 22.
        const DWORD chunk = static_cast<DWORD>(size > largest_write ? largest_write : size);
        DWORD written = 0;
        // A write that moves no byte counts as a failure, so the loop cannot spin without end.
        if (!::WriteFile(handle_, next, chunk, &written, nullptr) || written == 0)
            return fail(::GetLastError(), error);
        next += written;
        size -= written;
    }
    return true;
}

bool FileBeingWritten::write_at(std::uint64_t offset, const void* bytes, std::size_t size,
                                std::string& error) {
    if (!is_open()) return refuse_unopened(error);
    // A positioned write moves the file pointer of a synchronous handle: put it back after.
    LARGE_INTEGER zero{}, current{};
    // A zero move from FILE_CURRENT only reads the position, which is put back once all bytes are
    // written.
    if (!::SetFilePointerEx(handle_, zero, &current, FILE_CURRENT)) return fail(::GetLastError(), error);
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(size > largest_write ? largest_write : size);
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(offset);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!::WriteFile(handle_, next, chunk, &written, &position) || written == 0)
            return fail(::GetLastError(), error);
        next += written;
        offset += written;
        size -= written;
    }
    if (!::SetFilePointerEx(handle_, current, nullptr, FILE_BEGIN)) return fail(::GetLastError(), error);
    return true;
}

bool FileBeingWritten::close(std::string& error) {
    if (!is_open()) return refuse_unopened(error);
    // The handle is gone whatever the outcome.
    if (!::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE))) return fail(::GetLastError(), error);
    return true;
}

bool FileBeingWritten::fail(DWORD code, std::string& error) {
    error = error_text(code);
    give_up();
    return false;
}

void FileBeingWritten::give_up() {
    if (is_open()) ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    // Closing comes first because NewFile::open creates the file with no sharing, so it could not
    // be deleted while its handle is open.
    if (!path_.empty()) ::DeleteFileW(path_.c_str());
    path_.clear();
}

std::filesystem::path FileBeingWritten::release() {
    // With the path emptied, give_up in the destructor no longer deletes the file; the handle is
    // left as it is.
    return std::exchange(path_, {});
}

}  // namespace platform::win32
