#include "arc_tool/write_run.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "arc_tool/tool_settings.h"
#include "platform/platform.h"

namespace {

WriteRun* current_run = nullptr;

// Why a file that could be written is not put in place: another of its unit or group failed.
std::string GoesWith(const std::string& path) {
    return "it goes with " + path + ", which could not be written";
}

}  // namespace

// One file that waits to be put in place, or a side file of an earlier run that waits to be
// removed.
struct WriteRun::Waiting {
    bool removal = false;
    std::filesystem::path newFile;  // empty once dropped or put in place
    std::string path;               // as the messages name it
    std::string key;
    std::uint64_t size = 0;
    bool replaces = false;
    std::size_t unit = 0;       // the entry whose unit wrote it, from 1; 0 none
    std::size_t group = 0;      // the resource conversion that wrote it, from 1; 0 none
    std::size_t displaced = 0;  // the earlier copy under its key that it takes the place of; 0 none
    bool live = true;           // false once dropped: neither put in place nor told
    bool placed = false;
    std::string failure;   // why it could not be put in place
    std::string resource;  // a removal's resource, which was not converted
    std::string told;      // what became of a removal, as its line tells it
};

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

WriteRun::Unit::Unit(WriteRun& run, const std::string& entry_path) : run_(run) {
    // While nothing waits, the units before this one hold nothing either.
    if (run_.waiting_.empty()) run_.units_.clear();
    run_.units_.push_back({entry_path});
    run_.openUnit_ = run_.units_.size();
}

WriteRun::Unit::~Unit() {
    if (!ended_) run_.EndUnit(false);
}

void WriteRun::Unit::Complete() {
    ended_ = true;
    run_.EndUnit(true);
}

bool WriteRun::Full() const {
    return waitingBytes_ >= kCommitBytes || waiting_.size() >= kCommitFiles;
}

std::size_t WriteRun::NumberOf(const std::string& key) const {
    const auto found = waitingByKey_.find(key);
    return found == waitingByKey_.end() ? 0 : found->second;
}

std::size_t WriteRun::Add(Waiting file) {
    if (waiting_.empty()) HoldMessagesIn(&held_);
    file.unit = openUnit_;
    waitingBytes_ += file.size;
    waiting_.push_back(std::move(file));
    const std::size_t number = waiting_.size();
    if (openUnit_ != 0 && units_[openUnit_ - 1].first == 0) units_[openUnit_ - 1].first = number;
    return number;
}

void WriteRun::Drop(std::size_t number) {
    Waiting& file = waiting_[number - 1];
    if (!file.live) return;
    file.live = false;
    if (!file.newFile.empty()) {
        platform::remove_new_file(file.newFile);
        file.newFile.clear();
    }
    waitingBytes_ -= file.size;
    if (file.removal) return;
    const auto found = waitingByKey_.find(file.key);
    if (found == waitingByKey_.end() || found->second != number) return;
    if (file.displaced != 0 && waiting_[file.displaced - 1].live) {
        found->second = file.displaced;
    } else {
        waitingByKey_.erase(found);
    }
}

void WriteRun::Supersede(std::size_t number) {
    const std::size_t earlier = waiting_[number - 1].displaced;
    if (earlier == 0 || !waiting_[earlier - 1].live) return;
    const std::size_t unit = waiting_[earlier - 1].unit;
    if (unit == 0 || units_[unit - 1].entry != earlier || unit == waiting_[number - 1].unit) {
        Drop(earlier);
        return;
    }
    // An earlier copy of an entry: all its unit's files go.
    for (std::size_t other = units_[unit - 1].first; other <= waiting_.size(); ++other) {
        if (waiting_[other - 1].unit == unit) Drop(other);
    }
}

void WriteRun::EndUnit(bool complete) {
    const std::size_t unit = openUnit_;
    openUnit_ = 0;
    const std::size_t first = units_[unit - 1].first;
    if (first == 0) return;
    for (std::size_t number = first; number <= waiting_.size(); ++number) {
        if (waiting_[number - 1].unit != unit || !waiting_[number - 1].live) continue;
        if (complete) {
            Supersede(number);
        } else {
            Drop(number);
        }
    }
}

void WriteRun::Hold(std::filesystem::path new_file, const std::string& path, const std::string& key,
                    std::uint64_t size, bool replaces) {
    if (path == knownPath_) ForgetKnownBytes();
    Waiting file;
    file.newFile = std::move(new_file);
    file.path = path;
    file.key = key;
    file.size = size;
    file.replaces = replaces;
    file.group = conversion_ != nullptr ? conversion_->group : 0;
    file.displaced = NumberOf(key);
    const std::size_t number = Add(std::move(file));
    waitingByKey_[key] = number;
    if (openUnit_ == 0) {
        // A file outside an entry's unit is complete once held.
        Supersede(number);
    } else if (path == units_[openUnit_ - 1].entryPath) {
        units_[openUnit_ - 1].entry = number;
    }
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

WriteRun::Outcome WriteRun::Commit() {
    PutInPlace();
    GiveOutMessages();
    Outcome outcome;
    for (const Waiting& file : waiting_) {
        if (file.removal) continue;
        if (file.placed) {
            outcome.placed.push_back(file.path);
            if (file.group != 0) sideFilesPlaced_.insert(file.key);
        } else if (!file.failure.empty()) {
            outcome.failed.push_back(file.path);
        }
    }
    waiting_.clear();
    waitingByKey_.clear();
    waitingBytes_ = 0;
    units_.clear();
    return outcome;
}

// One commit's putting in place: each file renamed over its name, an entry's own file before its
// side files, the side files of one resource all or none.
class WriteRun::Placing {
  public:
    explicit Placing(WriteRun& run) : run_(run), waiting_(run.waiting_), done_(waiting_.size(), false) {
        for (const Waiting& file : waiting_) {
            if (!file.live || file.removal || file.group == 0) continue;
            Group& group = groups_[file.group];
            ++group.size;
            // A file that could not be made durable keeps the others of its resource out.
            if (!file.failure.empty() && group.failedPath.empty()) group.failedPath = file.path;
        }
    }

    void PlaceAll() {
        for (std::size_t i = 0; i < waiting_.size(); ++i) {
            const std::size_t entry = EntryNumber(i);
            if (entry != 0 && !done_[entry - 1]) Place(entry - 1);
            if (!done_[i]) Place(i);
        }
        // The old files of resources whose side files are all in place are not needed any more.
        for (auto& [number, group] : groups_) {
            for (const Renamed& renamed : group.renamed) {
                if (!renamed.kept.empty()) platform::remove_new_file(renamed.kept);
            }
        }
    }

  private:
    struct Renamed {
        std::size_t index;
        std::filesystem::path kept;  // the old file under a hidden name; empty when there was none
    };
    struct Group {
        std::size_t size = 0;    // its files that wait
        std::string failedPath;  // the first of them that could not be written
        std::vector<Renamed> renamed;
    };

    // The number of the entry's own file of the unit the file belongs to; 0 none.
    std::size_t EntryNumber(std::size_t index) const {
        const std::size_t unit = waiting_[index].unit;
        return unit == 0 ? 0 : run_.units_[unit - 1].entry;
    }

    // The entry's own file of the unit the file belongs to, when that is another file.
    const Waiting* EntryOf(std::size_t index) const {
        const std::size_t entry = EntryNumber(index);
        return entry == 0 || entry == index + 1 ? nullptr : &waiting_[entry - 1];
    }

    void Place(std::size_t index) {
        done_[index] = true;
        Waiting& file = waiting_[index];
        if (!file.live) return;
        const Waiting* entry = EntryOf(index);
        if (file.removal) {
            if (entry == nullptr || entry->placed) RemoveStaleSideFile(file);
            return;
        }
        if (file.newFile.empty()) return;
        if (file.failure.empty() && entry != nullptr && !entry->placed) file.failure = GoesWith(entry->path);
        Group* group = file.group == 0 ? nullptr : &groups_[file.group];
        if (file.failure.empty() && group != nullptr && !group->failedPath.empty())
            file.failure = GoesWith(group->failedPath);
        if (file.failure.empty()) Rename(index, group);
        if (!file.newFile.empty()) {
            platform::remove_new_file(file.newFile);
            file.newFile.clear();
        }
    }

    void Rename(std::size_t index, Group* group) {
        Waiting& file = waiting_[index];
        const std::filesystem::path target = FsPath(file.path);
        // While others of its resource may still fail, the old file is kept to be put back.
        std::filesystem::path kept;
        if (group != nullptr && group->size > 1) {
            kept = platform::keep_old_file(target, file.failure);
            if (!file.failure.empty()) {
                Fail(*group, file);
                return;
            }
        }
        if (platform::rename_over(file.newFile, target, file.failure)) {
            file.newFile.clear();
            file.placed = true;
            if (group != nullptr) group->renamed.push_back({index, kept});
            return;
        }
        if (!kept.empty()) platform::remove_new_file(kept);
        if (group != nullptr) Fail(*group, file);
    }

    // The side files of the group already renamed get their old files back.
    void Fail(Group& group, const Waiting& failed) {
        group.failedPath = failed.path;
        for (const Renamed& renamed : group.renamed) {
            Waiting& file = waiting_[renamed.index];
            const std::filesystem::path target = FsPath(file.path);
            std::string error;
            bool put_back = false;
            if (!renamed.kept.empty()) {
                put_back = platform::rename_over(renamed.kept, target, error);
                if (!put_back) platform::remove_new_file(renamed.kept);
            } else {
                std::error_code removal_error;
                put_back = std::filesystem::remove(target, removal_error);
            }
            if (!put_back) continue;  // the new file stays, and is told as written
            file.placed = false;
            file.failure = GoesWith(failed.path);
        }
        group.renamed.clear();
    }

    void RemoveStaleSideFile(Waiting& removal) {
        const std::filesystem::path path = FsPath(removal.path);
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
        if (error || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) return;
        const char* whose = run_.sideFilesPlaced_.contains(removal.key) ? "an earlier entry of the same name"
                                                                        : "an earlier run";
        if (std::filesystem::remove(path, error)) {
            removal.told = FormattedText("Removed %s, a side file of %s: %s was not converted.\n",
                                         removal.path.c_str(), whose, removal.resource.c_str());
        } else if (error) {
            removal.told = FormattedText("Error: Couldn't remove the old side file %s: %s\n",
                                         removal.path.c_str(), error.message().c_str());
        }
    }

    WriteRun& run_;
    std::vector<Waiting>& waiting_;
    std::vector<bool> done_;
    std::map<std::size_t, Group> groups_;
};

void WriteRun::PutInPlace() {
    // A new file needs no wait for the disk: until it is renamed, there is nothing at its name,
    // and after that it is whole. One that replaces a file must be on the disk before the rename,
    // so that the name never shows a file that is neither the old nor the new one.
    std::vector<std::filesystem::path> replacing;
    std::vector<std::size_t> replacing_index;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        if (!waiting_[i].live || waiting_[i].newFile.empty() || !waiting_[i].replaces) continue;
        replacing.push_back(waiting_[i].newFile);
        replacing_index.push_back(i);
    }
    const std::vector<std::string> durable = platform::make_durable(replacing);
    for (std::size_t i = 0; i < durable.size(); ++i) {
        if (!durable[i].empty()) waiting_[replacing_index[i]].failure = durable[i];
    }
    Placing placing(*this);
    placing.PlaceAll();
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
        if (file.removal) {
            if (!file.told.empty()) ShowMessage({file.told, true, 0});
        } else if (!file.failure.empty()) {
            tell_failure(index);
        } else if (file.placed) {
            ShowMessage(message);
        }
    }
    held_.clear();
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        if (!waiting_[i].removal && !waiting_[i].failure.empty()) tell_failure(i);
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
        for (std::size_t number = 1; number <= waiting_.size(); ++number) {
            const Waiting& file = waiting_[number - 1];
            if (file.group != conversion.group || !file.live) continue;
            sideFilesWritten_.erase(file.key);
            Drop(number);
        }
        return false;
    }
    if (!converted && stale_ == StaleSideFiles::kRemove) ScheduleStaleSideFileRemovals(conversion);
    return converted;
}

void WriteRun::ScheduleStaleSideFileRemovals(const Conversion& conversion) {
    for (const std::string& path : conversion.sideFiles) {
        const std::string key = FileKeyOf(path);
        // Another resource's side file, or one this converter wrote before it gave up, stays.
        const auto owner = sideFilesWritten_.find(key);
        if (owner != sideFilesWritten_.end() && owner->second.key != conversion.resourceKey) continue;
        const bool written_now = std::any_of(waiting_.begin(), waiting_.end(), [&](const Waiting& file) {
            return file.live && file.group == conversion.group && file.key == key;
        });
        if (written_now) continue;
        Waiting removal;
        removal.removal = true;
        removal.path = path;
        removal.key = key;
        removal.resource = conversion.resource;
        const std::size_t number = Add(std::move(removal));
        // Its line, if any, stands where the removal was decided.
        if (!Tool().silent) held_.push_back({std::string(), true, number});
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
