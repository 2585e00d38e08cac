#include "arc_tool/converters/converter_files.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "arc_tool/file_io.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "arc_tool/tool_settings.h"
#include "platform/platform.h"

namespace {

const char* OpenFailurePrefix(OpenFailureWords words) {
    switch (words) {
        case OpenFailureWords::kErrorCouldnt:
            return "Error: Couldn't open ";
        case OpenFailureWords::kCouldnt:
            return "Couldn't open ";
        case OpenFailureWords::kErrorCouldNot:
            return "Error: Could not open ";
        case OpenFailureWords::kCouldNot:
            return "Could not open ";
        case OpenFailureWords::kErrorFailed:
            return "Error: Failed to open ";
    }
    return "Error: Couldn't open ";
}

// Two path texts name one file when their keys are equal.
std::string FileKey(const std::string& path) {
    return platform::file_name_key(FsPath(path));
}

// The resource whose converter runs inside ConvertToSideFiles.
struct SideFileTurn {
    const std::string& resource;
    const std::string resourceKey;
    const std::vector<std::string>& sideFiles;
    bool checked = false;
    bool refused = false;
};
SideFileTurn* current_turn = nullptr;

// False, with the "Error: " line, when path was written in this run for another resource.
bool IsFreeForTurn(const SideFileTurn& turn, const std::string& path) {
    const auto& written = Tool().sideFilesWritten;
    const auto found = written.find(FileKey(path));
    if (found == written.end() || found->second.key == turn.resourceKey) return true;
    LogMessage("Error: %s was already written for %s. Skipping conversion of %s.\n", path.c_str(),
               found->second.path.c_str(), turn.resource.c_str());
    return false;
}

// Removes those side files that no converter wrote in this run.
void RemoveSideFilesOfEarlierRuns(const std::vector<std::string>& side_files) {
    const auto& written = Tool().sideFilesWritten;
    for (const std::string& path : side_files) {
        if (written.contains(FileKey(path))) continue;
        const std::filesystem::path fs_path = FsPath(path);
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(fs_path, error);
        if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) continue;
        if (!std::filesystem::remove(fs_path, error) && error) {
            LogMessage("Error: Couldn't remove the old side file %s: %s\n", path.c_str(),
                       error.message().c_str());
        }
    }
}

}  // namespace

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

bool WriteFileWith(const std::string& path, OpenFailureWords words,
                   const std::function<WriteStep(OutputFile&)>& write) {
    OutputFile file(path);
    if (!file.Open()) {
        LogMessage("%s%s for writing.\n", OpenFailurePrefix(words), path.c_str());
        return false;
    }
    const WriteStep step = write(file);
    if (step == WriteStep::kDone && file.Finish()) return true;
    if (step != WriteStep::kAbandoned) {
        LogMessage("Error: Couldn't write %s: %s\n", path.c_str(), file.Error().c_str());
    }
    return false;
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, OpenFailureWords words) {
    return WriteFileWith(path, words, [&](OutputFile& file) {
        return file.Write(bytes) ? WriteStep::kDone : WriteStep::kWriteFailed;
    });
}

bool WriteJoinedFile(const std::string& path, std::span<const std::uint8_t> head,
                     std::span<const std::uint8_t> tail, OpenFailureWords words) {
    return WriteFileWith(path, words, [&](OutputFile& file) {
        return file.Write(head) && file.Write(tail) ? WriteStep::kDone : WriteStep::kWriteFailed;
    });
}

bool WriteWholeFile(const std::string& path, std::string_view text, OpenFailureWords words) {
    return WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                          words);
}

bool ConvertToSideFiles(const std::string& resource, const std::vector<std::string>& side_files,
                        const std::function<bool()>& convert) {
    SideFileTurn turn{resource, FileKey(resource), side_files};
    struct TurnScope {
        explicit TurnScope(SideFileTurn& turn) { current_turn = &turn; }
        ~TurnScope() { current_turn = nullptr; }
    } scope(turn);
    const bool converted = convert();
    if (!converted) RemoveSideFilesOfEarlierRuns(side_files);
    return converted;
}

bool ClaimSideFiles() {
    SideFileTurn* turn = current_turn;
    if (turn == nullptr) return true;
    // All side files are checked before the first is written: a resource gets all or none.
    if (!turn->checked) {
        turn->checked = true;
        turn->refused = !std::all_of(turn->sideFiles.begin(), turn->sideFiles.end(),
                                     [turn](const std::string& path) { return IsFreeForTurn(*turn, path); });
    }
    return !turn->refused;
}

void SideFileWritten(const std::string& path) {
    if (current_turn != nullptr) {
        Tool().sideFilesWritten[FileKey(path)] = {current_turn->resourceKey, current_turn->resource};
    }
}

bool WriteSideFileWith(const std::string& path, OpenFailureWords words,
                       const std::function<WriteStep(OutputFile&)>& write) {
    if (!ClaimSideFiles() || !WriteFileWith(path, words, write)) return false;
    SideFileWritten(path);
    return true;
}

bool WriteSideFile(const std::string& path, std::span<const std::uint8_t> bytes, OpenFailureWords words) {
    return WriteSideFileWith(path, words, [&](OutputFile& file) {
        return file.Write(bytes) ? WriteStep::kDone : WriteStep::kWriteFailed;
    });
}

bool WriteSideFile(const std::string& path, std::string_view text, OpenFailureWords words) {
    return WriteSideFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                         words);
}

StreamedFile::StreamedFile(const std::string& path, OpenFailureWords words)
    : path_(path), words_(words), file_(path) {}

bool StreamedFile::Open() {
    opened_ = file_.Open();
    return opened_;
}

bool StreamedFile::Append(std::string_view text) {
    if (!opened_) return true;
    if (!write_failed_) write_failed_ = !file_.Write(text);
    return !write_failed_;
}

bool StreamedFile::Finish() {
    if (!opened_) {
        LogMessage("%s%s for writing.\n", OpenFailurePrefix(words_), path_.c_str());
        return false;
    }
    if (!write_failed_ && file_.Finish()) return true;
    LogMessage("Error: Couldn't write %s: %s\n", path_.c_str(), file_.Error().c_str());
    return false;
}
