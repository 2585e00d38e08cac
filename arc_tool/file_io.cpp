#include "arc_tool/file_io.h"

#include <system_error>

#include "arc_tool/file_paths.h"

bool InputFile::Open(std::string_view path) {
    const std::filesystem::path fs_path = FsPath(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(fs_path, error)) return false;
    stream_.open(fs_path, std::ios::binary);
    if (!stream_) return false;
    size_ = std::filesystem::file_size(fs_path, error);
    if (error) {
        stream_.close();
        return false;
    }
    return true;
}

bool InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) {
    if (offset > size_ || size_ - offset < bytes.size()) return false;
    if (bytes.empty()) return true;
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(offset));
    stream_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<std::size_t>(stream_.gcount()) == bytes.size();
}

bool OpenOutputFile(std::ofstream& stream, std::string_view path) {
    stream.open(FsPath(path), std::ios::binary | std::ios::trunc);
    return stream.is_open();
}

std::span<std::uint8_t> ByteBuffer::Get(std::size_t size) {
    if (size > capacity_) {
        bytes_.reset(new std::uint8_t[size]);
        capacity_ = size;
    }
    return {bytes_.get(), size};
}
