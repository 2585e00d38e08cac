// The file steps of FileReplacement on POSIX systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::posix {

// The system's words for an errno value ("No space left on device").
std::string error_text(int error_number);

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

    // Takes over fd, open for writing on the new file at path.
    void adopt(int fd, std::filesystem::path path);
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // Writes every byte, from the current position or from offset.
    bool write(const void* bytes, std::size_t size, std::string& error);
    bool write_at(std::uint64_t offset, const void* bytes, std::size_t size, std::string& error);
    // Closes the file. It stays the object's until release(): a later failure still removes it.
    bool close(std::string& error);
    // Gives the file up because of error_number, whose text goes to error. Always false.
    bool fail(int error_number, std::string& error);
    // Closes the file when it is open and removes it; nothing when there is none.
    void give_up();
    // Hands the file over to the caller, who owns it from now on: its path.
    std::filesystem::path release();

  private:
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace platform::posix
