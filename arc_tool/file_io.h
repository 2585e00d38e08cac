// Binary file access for the archive roads, by path text (see file_paths.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string_view>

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

// Opens a file for writing without line-end translation, truncating it.
bool OpenOutputFile(std::ofstream& stream, std::string_view path);

// A byte buffer that grows on demand and does not clear what it hands out.
class ByteBuffer {
  public:
    std::span<std::uint8_t> Get(std::size_t size);

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
};
