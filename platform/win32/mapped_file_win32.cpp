/*
 * Maps a whole file read-only into memory, so that its bytes stay reachable through data_ and
 * size_ until close or destruction. open closes any earlier mapping first. On failure it leaves
 * the system's text in error_ and no mapping.
 */
#include <limits>

#include "platform/platform.h"
#include "platform/win32/file_writing_win32.h"

namespace platform {

MappedFile::~MappedFile() {
    close();
}

bool MappedFile::open(const std::filesystem::path& path) {
    close();
    error_.clear();
    // Others may read the file meanwhile, but not change it.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = win32::error_text(::GetLastError());
        return false;
    }
    DWORD code = 0;
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(file, &length)) {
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
    if (code == 0) return true;
    error_ = win32::error_text(code);
    return false;
}

void MappedFile::close() {
    if (data_ != nullptr) ::UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
