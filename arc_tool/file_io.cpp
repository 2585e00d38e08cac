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

OutputFile::OutputFile(std::string_view path) : path_(FsPath(path)), new_file_(path_) {}

bool OutputFile::Open() {
    if (new_file_.open()) return true;
    if (!new_file_.existed()) return false;
    replacement_.emplace(path_);
    return replacement_->open();
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
    return replacement_ ? replacement_->write(bytes.data(), bytes.size())
                        : new_file_.write(bytes.data(), bytes.size());
}

bool OutputFile::Write(std::string_view text) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool OutputFile::Finish() {
    return replacement_ ? replacement_->commit() : new_file_.close();
}

const std::string& OutputFile::Error() const {
    return replacement_ ? replacement_->error() : new_file_.error();
}

bool IsSameFile(std::string_view a, std::string_view b) {
    std::error_code error;
    return std::filesystem::equivalent(FsPath(a), FsPath(b), error) && !error;
}

std::span<std::uint8_t> ByteBuffer::Get(std::size_t size) {
    if (size > capacity_) {
        bytes_.reset();
        capacity_ = 0;
        bytes_.reset(new std::uint8_t[size]);
        capacity_ = size;
    }
    return {bytes_.get(), size};
}
