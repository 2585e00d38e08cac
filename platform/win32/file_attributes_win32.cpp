#include "platform/win32/file_attributes_win32.h"

#include "platform/platform.h"
#include "platform/testing.h"

namespace platform::win32 {

namespace {

// The attributes that SetFileAttributes takes; it refuses a set that holds any other.
constexpr DWORD settable_attributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A set of attributes as SetFileAttributes takes it: none is written as "normal".
DWORD settable(DWORD attributes) {
    attributes &= settable_attributes;
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// What a file made with hidden_new_file_attributes has: the system adds the archive attribute to
// every new file.
constexpr DWORD new_file_attributes = hidden_new_file_attributes | FILE_ATTRIBUTE_ARCHIVE;

// A link's attributes are not changed: the system would change those of the file it leads to.
bool is_link(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

DWORD error_of(BOOL done) {
    return done ? 0 : ::GetLastError();
}

}  // namespace

DWORD put_hidden_on(const std::filesystem::path& path, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
    if (is_link(attributes)) return 0;
    // Set even where the attributes say hidden already: asked by a name that begins with ".",
    // wine counts such a file as hidden without the attribute.
    return error_of(::SetFileAttributesW(path.c_str(), settable(attributes | FILE_ATTRIBUTE_HIDDEN)));
}

DWORD put_hidden_on(const std::filesystem::path& path) {
    return put_hidden_on(path, ::GetFileAttributesW(path.c_str()));
}

DWORD take_hidden_off(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
    if (is_link(attributes) || (attributes & FILE_ATTRIBUTE_HIDDEN) == 0) return 0;
    return error_of(::SetFileAttributesW(path.c_str(), settable(attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN})));
}

DWORD take_hidden_off_new_file(const std::filesystem::path& path) {
    return error_of(
        ::SetFileAttributesW(path.c_str(), settable(new_file_attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN})));
}

DWORD take_hidden_off(HANDLE handle) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return ::GetLastError();
    if ((basic.FileAttributes & FILE_ATTRIBUTE_HIDDEN) == 0) return 0;
    FILE_BASIC_INFO changed{};  // times of zero stay as they are
    changed.FileAttributes = settable(basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN});
    return error_of(::SetFileInformationByHandle(handle, FileBasicInfo, &changed, sizeof changed));
}

}  // namespace platform::win32

namespace platform {

bool set_hidden(const std::filesystem::path& path, bool hidden, std::string& error) {
    const DWORD code = hidden ? win32::put_hidden_on(path) : win32::take_hidden_off(path);
    if (code != 0) error = win32::error_text(code);
    return code == 0;
}

Obstacle replacement_obstacle(const std::filesystem::path& target) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Obstacle::none;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return Obstacle::read_only;
    // A rename over the file needs leave to delete it, which another program's handle without
    // FILE_SHARE_DELETE withholds: asked for with every sharing, that leave alone is refused.
    HANDLE handle =
        ::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? Obstacle::in_use : Obstacle::none;
    ::CloseHandle(handle);
    return Obstacle::none;
}

}  // namespace platform

namespace platform::testing {

bool carries_hidden_attribute(const std::filesystem::path& path) {
    // Asked of the open file: a look by name may also count a leading "." as hidden.
    HANDLE handle = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(handle, &information);
    ::CloseHandle(handle);
    return known && (information.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

}  // namespace platform::testing
