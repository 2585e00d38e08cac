#include "arc_tool/converters/converter_files.h"

#include <algorithm>
#include <limits>
#include <new>

#include "arc_tool/file_io.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"

std::string JoinToolPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    InputFile file;
    if (!file.Open(path)) return std::nullopt;
    try {
        if (file.Size() > std::vector<std::uint8_t>().max_size()) return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
        if (!file.ReadAt(0, bytes)) return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

std::optional<FileBytes> ReadFileBytes(const std::string& path) {
    FileBytes whole;
    auto mapped = std::make_unique<platform::MappedFile>();
    if (mapped->open(FsPath(path))) {
        whole.data_ = mapped->data();
        whole.size_ = mapped->size();
        whole.mapped_ = std::move(mapped);
        return whole;
    }
    // Not mapped (no room in the address space, or another program writes the file): read.
    InputFile file;
    if (!file.Open(path)) return std::nullopt;
    if (file.Size() > std::numeric_limits<std::size_t>::max() / 2) return std::nullopt;
    whole.size_ = static_cast<std::size_t>(file.Size());
    whole.read_.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(whole.size_, 1)]);
    if (!whole.read_ || !file.ReadAt(0, {whole.read_.get(), whole.size_})) return std::nullopt;
    whole.data_ = whole.read_.get();
    return whole;
}

bool FileExists(const std::string& path) { return RegularFileSize(path) >= 0; }

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    OutputFile file(path);
    if (file.Open() && file.Write(bytes) && file.Finish()) return true;
    LogMessage("Error: Couldn't write %s: %s\n", path.c_str(), file.Error().c_str());
    return false;
}

bool WriteJoinedFile(const std::string& path, std::span<const std::uint8_t> head,
                     std::span<const std::uint8_t> tail) {
    OutputFile file(path);
    if (file.Open() && file.Write(head) && file.Write(tail) && file.Finish()) return true;
    LogMessage("Error: Couldn't write %s: %s\n", path.c_str(), file.Error().c_str());
    return false;
}

bool WriteWholeFile(const std::string& path, std::string_view text) {
    return WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

namespace {

// Text is handed to the file in pieces of about this size.
constexpr std::size_t kStreamBlock = std::size_t{1} << 20;

}  // namespace

StreamedFile::StreamedFile(const std::string& path) : path_(path), file_(std::in_place, path) {}

bool StreamedFile::Open() {
    opened_ = file_->Open();
    if (opened_) buffer_.reserve(kStreamBlock);
    return opened_;
}

bool StreamedFile::Append(std::string_view text) {
    if (!opened_) return file_.has_value();
    if (write_failed_) return false;
    if (buffer_.size() + text.size() > kStreamBlock) {
        if (!Flush()) return false;
        if (text.size() >= kStreamBlock) {
            write_failed_ = !file_->Write(text);
            return !write_failed_;
        }
    }
    buffer_.append(text);
    return true;
}

bool StreamedFile::Flush() {
    if (!buffer_.empty() && !file_->Write(buffer_)) write_failed_ = true;
    buffer_.clear();
    return !write_failed_;
}

bool StreamedFile::Finish() {
    if (!file_) return false;
    if (opened_ && !write_failed_ && Flush() && file_->Finish()) return true;
    LogMessage("Error: Couldn't write %s: %s\n", path_.c_str(), file_->Error().c_str());
    return false;
}

void StreamedFile::Abandon() {
    file_.reset();
    opened_ = false;
    buffer_.clear();
}
