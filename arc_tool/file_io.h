// Binary file access for the archive roads, by path text (see file_paths.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

// A file opened for reading, read by position.
class InputFile {
  public:
    bool Open(std::string_view path);
    bool IsOpen() const { return stream_.is_open(); }
    std::uint64_t Size() const { return size_; }
    // Reads exactly bytes.size() bytes at offset; false when the file does not hold them.
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes);
    void Close() { stream_.close(); }

  private:
    std::ifstream stream_;
    std::uint64_t size_ = 0;
};

// A file the tool writes whole: an entry, a file-order text, a listing. A path that is not there
// yet is written in place; a file that is there (the user's) is replaced only once the new
// content is complete. Until Finish() succeeds nothing counts as written; when a step fails, or
// the object goes away unfinished, no new file is left behind and an old one stays as it was.
class OutputFile {
  public:
    explicit OutputFile(std::string_view path);
    // False when the file cannot be created; Error() says why.
    bool Open();
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view text);
    bool Finish();
    // The cause of the last failure in the system's words.
    const std::string& Error() const;

  private:
    std::filesystem::path path_;
    platform::NewFile new_file_;
    std::optional<platform::FileReplacement> replacement_;
};

// The two paths name one file (the same file through another name or link counts too).
bool IsSameFile(std::string_view a, std::string_view b);

// A byte buffer that grows on demand and does not clear what it hands out. A larger buffer
// is made only after the old one has been released.
class ByteBuffer {
  public:
    std::span<std::uint8_t> Get(std::size_t size);

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
};
