/*
 * Opens files for reading on Windows and reads them at given offsets. open_regular_file is shared
 * with WholeFile. FileReader::open passes read and write sharing and keeps the handle in handle_
 * as an integer, together with size_. read_at reads at an explicit position, so calls need no
 * order between them. FileReader::open calls close first, so a reader can be reopened. A failed
 * open leaves failure_ and error_ set until the next open or close.
 */
#include <algorithm>
#include <limits>

#include "platform/platform.h"
#include "platform/win32/file_reading_win32.h"

namespace platform {

namespace win32 {

HANDLE open_regular_file(const std::filesystem::path& path, DWORD share, std::uint64_t& size,
                         WholeFile::Failure& failure, std::string& error) {
    using Failure = WholeFile::Failure;
    // A program that moves a file into place holds the new one for an instant, and a reader then
    // meets a sharing violation: it is asked again for a while before the file counts as held.
    // (One held for good, by the game say, costs the reader that wait once.)
    constexpr DWORD kSharingWaitMs = 500;
    // With 2 ms steps and a 500 ms limit, a file that stays held is tried about 251 times: waited
    // runs 0, 2, …, 500.
    constexpr DWORD kSharingStepMs = 2;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD code = 0;
    for (DWORD waited = 0;; waited += kSharingStepMs) {
        file = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (file != INVALID_HANDLE_VALUE) break;
        code = ::GetLastError();
        // Any error other than a sharing violation ends the loop at once.
        if (code != ERROR_SHARING_VIOLATION || waited >= kSharingWaitMs) break;
        ::Sleep(kSharingStepMs);
    }
    if (file == INVALID_HANDLE_VALUE) {
        // Asked only after a failure, to tell a folder, which CreateFileW refuses without backup
        // semantics, from a file that cannot be read.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            failure = Failure::missing;
        } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            failure = Failure::not_regular;
        } else {
            failure = Failure::unreadable;
        }
        // code is the error of the last try.
        error = error_text(code);
        return INVALID_HANDLE_VALUE;
    }
    LARGE_INTEGER length{};
    // A pipe, a console or another device opens like a file but is not of disk type.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        failure = Failure::not_regular;
        error = "Not a regular file";
    } else if (!::GetFileSizeEx(file, &length)) {
        failure = Failure::unreadable;
        error = error_text(::GetLastError());
    } else {
        // size is written only on success.
        size = static_cast<std::uint64_t>(length.QuadPart);
        return file;
    }
    ::CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

}  // namespace win32

FileReader::~FileReader() {
    close();
}

bool FileReader::open(const std::filesystem::path& path) {
    close();
    // Without FILE_SHARE_DELETE, the file cannot be renamed or deleted while this reader holds it.
    HANDLE file = win32::open_regular_file(path, FILE_SHARE_READ | FILE_SHARE_WRITE, size_, failure_, error_);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

std::optional<std::size_t> FileReader::read_at(std::uint64_t offset, std::span<std::uint8_t> bytes) {
    if (!is_open()) {
        win32::refuse_unopened(error_);
        return std::nullopt;
    }
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint64_t at = offset + done;
        OVERLAPPED place{};
        // The 64-bit offset is split into halves. For example, at = 0x100000010 gives Offset 0x10
        // and OffsetHigh 1.
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        // ReadFile takes a DWORD count, so a span above 4 GiB is read in several steps.
        const auto step =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::numeric_limits<DWORD>::max()));
        DWORD got = 0;
        if (!::ReadFile(file, bytes.data() + done, step, &got, &place)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_HANDLE_EOF) break;  // the offset lies past the end
            error_ = win32::error_text(code);
            return std::nullopt;
        }
        if (got == 0) break;  // the end of the file
        done += got;
    }
    // The count is short of bytes.size() when the end of the file comes first, and 0 for an offset
    // at or past the end.
    return done;
}

void FileReader::close() {
    // handle_ is set to kClosed and the size and failure are cleared, so is_open() and later opens
    // start afresh.
    if (is_open()) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kClosed;
    size_ = 0;
    failure_ = Failure::none;
    error_.clear();
}

}  // namespace platform
