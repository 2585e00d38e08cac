#include "arc_tool/write_run.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "platform/platform.h"

namespace {

WriteRun* current_run = nullptr;

}  // namespace

// The resource whose converter runs inside ConvertResource.
struct WriteRun::Conversion {
    const std::string& resource;
    const std::string resourceKey;
    const std::vector<std::string>& sideFiles;
    std::size_t group = 0;
    bool checked = false;
    bool refused = false;
    bool failed = false;
};

std::string FileKeyOf(const std::string& path) {
    return platform::file_name_key(FsPath(path));
}

WriteRun::WriteRun(StaleSideFiles stale) : stale_(stale) {
    current_run = this;
}

WriteRun::~WriteRun() {
    Commit();
    current_run = nullptr;
}

WriteRun* WriteRun::Current() {
    return current_run;
}

std::size_t WriteRun::NumberOf(const std::string& key) const {
    const auto found = waitingByKey_.find(key);
    return found == waitingByKey_.end() ? 0 : found->second;
}

void WriteRun::Drop(Waiting& file) {
    if (file.newFile.empty()) return;
    platform::remove_new_file(file.newFile);
    file.newFile.clear();
    waitingBytes_ -= file.size;
}

void WriteRun::Forget(const std::string& key) {
    const auto found = waitingByKey_.find(key);
    if (found == waitingByKey_.end()) return;
    Drop(waiting_[found->second - 1]);
    waitingByKey_.erase(found);
}

void WriteRun::Hold(std::filesystem::path new_file, const std::string& path, const std::string& key,
                    std::uint64_t size, bool replaces) {
    Forget(key);
    if (path == knownPath_) ForgetKnownBytes();
    if (waiting_.empty()) HoldMessagesIn(&held_);
    Waiting file;
    file.newFile = std::move(new_file);
    file.path = path;
    file.size = size;
    file.replaces = replaces;
    file.group = conversion_ != nullptr ? conversion_->group : 0;
    waiting_.push_back(std::move(file));
    waitingByKey_[key] = waiting_.size();
    waitingBytes_ += size;
}

void WriteRun::KnowBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    knownPath_ = path;
    knownBytes_ = bytes;
}

void WriteRun::ForgetKnownBytes() {
    knownPath_.clear();
    knownBytes_ = {};
}

std::optional<std::span<const std::uint8_t>> WriteRun::KnownBytes(const std::string& path) const {
    if (knownPath_.empty() || path != knownPath_) return std::nullopt;
    return knownBytes_;
}

void WriteRun::ReportWritten(const std::string& path, const char* format, bool print_only) {
    const std::size_t number = waiting_.empty() ? 0 : NumberOf(FileKeyOf(path));
    if (print_only) {
        PrintFileMessage(number, format, path.c_str());
    } else {
        LogFileMessage(number, format, path.c_str());
    }
}

std::vector<std::string> WriteRun::Commit() {
    PutInPlace();
    GiveOutMessages();
    std::vector<std::string> failed;
    for (const Waiting& file : waiting_) {
        if (!file.failure.empty()) failed.push_back(file.path);
    }
    waiting_.clear();
    waitingByKey_.clear();
    waitingBytes_ = 0;
    return failed;
}

void WriteRun::PutInPlace() {
    // A new file needs no wait for the disk: until it is renamed, there is nothing at its name,
    // and after that it is whole. One that replaces a file must be on the disk before the rename,
    // so that the name never shows a file that is neither the old nor the new one.
    std::vector<std::filesystem::path> replacing;
    std::vector<std::size_t> replacing_index;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        if (waiting_[i].newFile.empty() || !waiting_[i].replaces) continue;
        replacing.push_back(waiting_[i].newFile);
        replacing_index.push_back(i);
    }
    const std::vector<std::string> durable = platform::make_durable(replacing);
    for (std::size_t i = 0; i < durable.size(); ++i) {
        Waiting& file = waiting_[replacing_index[i]];
        if (durable[i].empty()) continue;
        file.failure = durable[i];
        // The other side files of its resource stay as they were too.
        if (file.group == 0) continue;
        for (Waiting& other : waiting_) {
            if (other.group == file.group && other.failure.empty() && !other.newFile.empty()) {
                other.failure = durable[i];
            }
        }
    }
    for (Waiting& file : waiting_) {
        if (file.newFile.empty()) continue;
        if (file.failure.empty() && platform::rename_over(file.newFile, FsPath(file.path), file.failure)) {
            file.newFile.clear();
            continue;
        }
        Drop(file);
    }
}

void WriteRun::GiveOutMessages() {
    HoldMessagesIn(nullptr);
    std::vector<bool> told(waiting_.size(), false);
    const auto tell_failure = [&](std::size_t index) {
        if (told[index]) return;
        told[index] = true;
        LogMessage("Error: Couldn't write %s: %s\n", waiting_[index].path.c_str(),
                   waiting_[index].failure.c_str());
    };
    for (const HeldMessage& message : held_) {
        if (message.file == 0) {
            ShowMessage(message);
            continue;
        }
        const std::size_t index = message.file - 1;
        const Waiting& file = waiting_[index];
        if (!file.failure.empty()) {
            tell_failure(index);
        } else if (file.reportMessages) {
            ShowMessage(message);
        }
    }
    held_.clear();
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        if (!waiting_[i].failure.empty()) tell_failure(i);
    }
}

bool WriteRun::ConvertResource(const std::string& resource, const std::vector<std::string>& side_files,
                               const std::function<bool()>& convert) {
    Conversion conversion{resource, FileKeyOf(resource), side_files, ++conversions_};
    conversion_ = &conversion;
    bool converted = false;
    try {
        converted = convert();
    } catch (...) {
        conversion_ = nullptr;
        throw;
    }
    conversion_ = nullptr;
    if (conversion.failed) {
        // None of the resource's new side files replaces its old one: they are dropped, with the
        // lines that reported them.
        for (Waiting& file : waiting_) {
            if (file.group != conversion.group || file.newFile.empty()) continue;
            Drop(file);
            file.reportMessages = false;
            waitingByKey_.erase(FileKeyOf(file.path));
            sideFilesWritten_.erase(FileKeyOf(file.path));
        }
        return false;
    }
    if (!converted && stale_ == StaleSideFiles::kRemove) RemoveStaleSideFiles(conversion);
    return converted;
}

void WriteRun::RemoveStaleSideFiles(const Conversion& conversion) {
    for (const std::string& path : conversion.sideFiles) {
        if (sideFilesWritten_.contains(FileKeyOf(path))) continue;
        const std::filesystem::path fs_path = FsPath(path);
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(fs_path, error);
        if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) continue;
        if (std::filesystem::remove(fs_path, error)) {
            LogMessage("Removed %s, a side file of an earlier run: %s was not converted.\n", path.c_str(),
                       conversion.resource.c_str());
        } else if (error) {
            LogMessage("Error: Couldn't remove the old side file %s: %s\n", path.c_str(),
                       error.message().c_str());
        }
    }
}

bool WriteRun::ClaimSideFiles() {
    Conversion* conversion = conversion_;
    if (conversion == nullptr) return true;
    if (!conversion->checked) {
        conversion->checked = true;
        for (const std::string& path : conversion->sideFiles) {
            const auto found = sideFilesWritten_.find(FileKeyOf(path));
            if (found == sideFilesWritten_.end() || found->second.key == conversion->resourceKey) continue;
            LogMessage("Error: %s was already written for %s. Skipping conversion of %s.\n", path.c_str(),
                       found->second.path.c_str(), conversion->resource.c_str());
            conversion->refused = true;
            break;
        }
    }
    return !conversion->refused;
}

void WriteRun::SideFileWritten(const std::string& path) {
    if (conversion_ != nullptr) {
        sideFilesWritten_[FileKeyOf(path)] = {conversion_->resourceKey, conversion_->resource};
    }
}

void WriteRun::SideFileFailed() {
    if (conversion_ != nullptr) conversion_->failed = true;
}

void ReportWritten(const std::string& path, const char* format) {
    if (WriteRun* run = WriteRun::Current()) {
        run->ReportWritten(path, format);
    } else {
        LogMessage(format, path.c_str());
    }
}

void PrintWritten(const std::string& path, const char* format) {
    if (WriteRun* run = WriteRun::Current()) {
        run->ReportWritten(path, format, true);
    } else {
        PrintFileMessage(0, format, path.c_str());
    }
}
