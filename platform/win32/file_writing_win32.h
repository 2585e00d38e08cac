// The file steps of FileReplacement on Windows.
#pragma once

// windows.h comes first: the other Windows headers build on it.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::win32 {

// The system's words for an error code ("There is not enough space on the disk"), as UTF-8,
// without the closing full stop.
std::string error_text(DWORD code);

// The error of a step on a file that is not open: the first error stays, if there was one.
// Always false.
bool refuse_unopened(std::string& error);

// The new file that a FileReplacement writes. A step that fails writes its cause
// into the error text it is given and gives the file up: closed and removed, so that no
// half-written file stays behind. A step on a file that is not open is refused, the first error
// kept. Until release(), the file is also given up when the object goes away.
class FileBeingWritten {
  public:
    FileBeingWritten() = default;
    ~FileBeingWritten() { give_up(); }
    FileBeingWritten(const FileBeingWritten&) = delete;
    FileBeingWritten& operator=(const FileBeingWritten&) = delete;

    // Takes over handle, open for writing on the new file at path.
    void adopt(HANDLE handle, std::filesystem::path path);
    bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }
    const std::filesystem::path& path() const { return path_; }

    // Writes every byte, from the current position or from offset; a positioned write leaves
    // the position where it was.
    bool write(const void* bytes, std::size_t size, std::string& error);
    bool write_at(std::uint64_t offset, const void* bytes, std::size_t size, std::string& error);
    // Closes the file. It stays the object's until release(): a later failure still removes it.
    bool close(std::string& error);
    // Gives the file up because of code, whose text goes to error. Always false.
    bool fail(DWORD code, std::string& error);
    // Closes the file when it is open and removes it; nothing when there is none.
    void give_up();
    // Hands the file over to the caller, who owns it from now on: its path.
    std::filesystem::path release();

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::filesystem::path path_;
};

}  // namespace platform::win32
