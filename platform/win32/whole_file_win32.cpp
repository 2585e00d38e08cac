#include <limits>

#include "platform/platform.h"
#include "platform/win32/file_reading_win32.h"

namespace platform {

WholeFile::~WholeFile() {
    close();
}

bool WholeFile::open(const std::filesystem::path& path) {
    close();
    // Others may read the file meanwhile, but not change it.
    std::uint64_t length = 0;
    HANDLE file = win32::open_regular_file(path, FILE_SHARE_READ, length, failure_, error_);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD code = 0;
    if (length > std::numeric_limits<std::size_t>::max()) {
        code = ERROR_NOT_ENOUGH_MEMORY;
    } else if (length > 0) {
        HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping == nullptr) {
            code = ::GetLastError();
        } else {
            const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            if (view == nullptr) {
                code = ::GetLastError();
            } else {
                data_ = static_cast<const std::uint8_t*>(view);
                size_ = static_cast<std::size_t>(length);
            }
            ::CloseHandle(mapping);  // the view keeps the mapping
        }
    }
    ::CloseHandle(file);
    if (code != 0) {
        // No room in the address space for the view is the usual cause of a failed mapping.
        const bool memory =
            code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_COMMITMENT_LIMIT || code == ERROR_OUTOFMEMORY;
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
