#include <limits>

#include "platform/platform.h"
#include "platform/win32/file_writing_win32.h"

namespace platform {

WholeFile::~WholeFile() {
    close();
}

bool WholeFile::open(const std::filesystem::path& path) {
    close();
    // Others may read the file meanwhile, but not change it.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            failure_ = Failure::missing;
        } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            failure_ = Failure::not_regular;
        } else {
            failure_ = Failure::unreadable;
        }
        error_ = win32::error_text(code);
        return false;
    }
    DWORD code = 0;
    LARGE_INTEGER length{};
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        failure_ = Failure::not_regular;
        error_ = "Not a regular file";
    } else if (!::GetFileSizeEx(file, &length)) {
        code = ::GetLastError();
    } else if (static_cast<std::uint64_t>(length.QuadPart) > std::numeric_limits<std::size_t>::max()) {
        code = ERROR_NOT_ENOUGH_MEMORY;
    } else if (length.QuadPart > 0) {
        HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping == nullptr) {
            code = ::GetLastError();
        } else {
            const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            if (view == nullptr) {
                code = ::GetLastError();
            } else {
                data_ = static_cast<const std::uint8_t*>(view);
                size_ = static_cast<std::size_t>(length.QuadPart);
            }
            ::CloseHandle(mapping);  // the view keeps the mapping
        }
    }
    ::CloseHandle(file);
    if (code != 0) {
        // No room in the address space for the view is the usual cause of a failed mapping.
        const bool memory = code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_COMMITMENT_LIMIT ||
                            code == ERROR_OUTOFMEMORY;
        failure_ = memory ? Failure::no_memory : Failure::unreadable;
        error_ = win32::error_text(code);
    }
    return failure_ == Failure::none;
}

void WholeFile::close() {
    if (data_ != nullptr) ::UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
    failure_ = Failure::none;
    error_.clear();
}

}  // namespace platform
