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
std::string GoesWith(const std::string& path, const char* failure = "written") {
    return "it goes with " + path + ", which could not be " + failure;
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
    // While it is put in place: the old file at its name set aside, or an entry's second name.
    std::filesystem::path kept;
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
    std::string failedPath{};  // the first side file that could not be written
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

bool WriteRun::Unit::Complete() {
    ended_ = true;
    return run_.EndUnit(true);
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

bool WriteRun::EndUnit(bool complete) {
    const std::size_t unit = openUnit_;
    openUnit_ = 0;
    const UnitState& state = units_[unit - 1];
    if (complete && !state.failedSide.empty()) {
        // The entry would stand beside side files that are not its own.
        LogMessage("Error: Couldn't write %s: %s\n", state.entryPath.c_str(),
                   GoesWith(state.failedSide).c_str());
        complete = false;
    }
    const std::size_t first = state.first;
    if (first == 0) return complete;
    for (std::size_t number = first; number <= waiting_.size(); ++number) {
        if (waiting_[number - 1].unit != unit || !waiting_[number - 1].live) continue;
        if (complete) {
            Supersede(number);
        } else {
            Drop(number);
        }
    }
    return complete;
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

// One commit's putting in place. The files of one entry's unit (the entry's own file, its side
// files, the side files of an earlier run to be removed beside it), or the side files of one
// resource outside a unit, are a bundle: put in place whole or not at all, in an order in which
// the folder packs to the old resource or to the new one whenever the run stops:
// 1. the old files at the names of the side files are set aside under hidden names, so that from
//    now on the resource has none of the side files that wait;
// 2. the entry's file is renamed over its name; while new side files follow, its old file keeps
//    a hidden second name, to be put back should one of them fail;
// 3. the new side files are renamed to their names;
// 4. what was set aside or kept is removed.
// Packing rebuilds a resource only from all of its side files, and takes one that lacks some as
// it stands: up to step 2 that is the old entry, from then on the new one. When a step fails, what
// was done is undone, and the bundle's files are reported as not written.
class WriteRun::Placing {
  public:
    explicit Placing(WriteRun& run) : run_(run), waiting_(run.waiting_) {}

    void PlaceAll() {
        // A bundle's files wait next to each other: a unit ends before the next one begins.
        for (std::size_t first = 0; first < waiting_.size();) {
            std::size_t end = first + 1;
            while (end < waiting_.size() && SameBundle(waiting_[first], waiting_[end])) ++end;
            PlaceBundle(first, end);
            first = end;
        }
    }

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    static bool SameBundle(const Waiting& a, const Waiting& b) {
        if (a.unit != 0 || b.unit != 0) return a.unit == b.unit;
        return a.group != 0 && a.group == b.group;
    }

    // The bundle's files that are still to be put in place or removed, in the order they wait,
    // and among them the entry's own file (or kNone).
    struct Bundle {
        std::vector<std::size_t> files;
        std::size_t entry = kNone;
        bool sideFiles = false;  // new side files wait besides the entry's file
    };

    Bundle Gather(std::size_t first, std::size_t end) const {
        Bundle bundle;
        for (std::size_t i = first; i < end; ++i) {
            const Waiting& file = waiting_[i];
            if (!file.live || (!file.removal && file.newFile.empty())) continue;
            bundle.files.push_back(i);
            if (file.unit != 0 && run_.units_[file.unit - 1].entry == i + 1) {
                bundle.entry = i;
            } else if (!file.removal) {
                bundle.sideFiles = true;
            }
        }
        return bundle;
    }

    void PlaceBundle(std::size_t first, std::size_t end) {
        const Bundle bundle = Gather(first, end);
        if (bundle.files.empty()) return;
        Place(bundle);
        for (std::size_t i : bundle.files) {
            Waiting& file = waiting_[i];
            if (!file.newFile.empty()) platform::remove_new_file(file.newFile);
            file.newFile.clear();
        }
    }

    void Place(const Bundle& bundle) {
        // A file that could not be made durable keeps the others out.
        for (std::size_t i : bundle.files) {
            if (!waiting_[i].removal && !waiting_[i].failure.empty()) {
                Fail(bundle, i, waiting_[i].failure);
                return;
            }
        }
        if (bundle.files.size() == 1) {
            PlaceAlone(bundle.files.front());
            return;
        }
        std::string error;
        for (std::size_t i : bundle.files) {
            Waiting& file = waiting_[i];
            // Only where a file stood when the new one was begun (or a side file of an earlier run
            // stands) is there anything to set aside.
            if (i == bundle.entry || !(file.removal ? StaleFileAt(file.path) : file.replaces)) continue;
            file.kept = platform::set_aside_old_file(FsPath(file.path), error);
            if (!error.empty()) {
                Fail(bundle, i, error);
                return;
            }
        }
        if (bundle.entry != kNone) {
            Waiting& entry = waiting_[bundle.entry];
            if (bundle.sideFiles && entry.replaces)
                entry.kept = platform::keep_old_file(FsPath(entry.path), error);
            if (error.empty()) RenameIn(entry, error);
            if (!error.empty()) {
                Fail(bundle, bundle.entry, error);
                return;
            }
        }
        for (std::size_t i : bundle.files) {
            Waiting& file = waiting_[i];
            if (i == bundle.entry || file.removal) continue;
            if (!RenameIn(file, error)) {
                Fail(bundle, i, error);
                return;
            }
        }
        for (std::size_t i : bundle.files) {
            Waiting& file = waiting_[i];
            if (file.removal && !file.kept.empty()) TellRemoved(file);
            if (!file.kept.empty()) platform::remove_new_file(file.kept);
            file.kept.clear();
        }
    }

    void PlaceAlone(std::size_t index) {
        Waiting& file = waiting_[index];
        if (!file.removal) {
            RenameIn(file, file.failure);
            return;
        }
        if (!StaleFileAt(file.path)) return;
        std::error_code error;
        if (std::filesystem::remove(FsPath(file.path), error)) {
            TellRemoved(file);
        } else if (error) {
            TellNotRemoved(file, error.message());
        }
    }

    static bool RenameIn(Waiting& file, std::string& error) {
        if (!platform::rename_over(file.newFile, FsPath(file.path), error)) return false;
        file.newFile.clear();
        file.placed = true;
        return true;
    }

    // The bundle's files go back to where they were, last done first; the file numbered failing
    // could not be put in place (or set aside) for cause, the others go with it.
    void Fail(const Bundle& bundle, std::size_t failing, const std::string& cause) {
        for (auto i = bundle.files.rbegin(); i != bundle.files.rend(); ++i)
            Undo(waiting_[*i], *i == bundle.entry);
        Waiting& failed = waiting_[failing];
        std::string why;
        if (failed.removal) {
            TellNotRemoved(failed, cause);
            why = GoesWith(failed.path, "removed");
        } else {
            failed.failure = cause;
            why = GoesWith(failed.path);
        }
        for (std::size_t i : bundle.files) {
            Waiting& file = waiting_[i];
            // A file that could not be taken back stays in place, and is told as written.
            if (i != failing && !file.removal && !file.placed) file.failure = why;
        }
    }

    static void Undo(Waiting& file, bool is_entry) {
        if (is_entry && !file.placed) {
            // Its old file never left its name: the second name goes.
            if (!file.kept.empty()) platform::remove_new_file(file.kept);
            file.kept.clear();
            return;
        }
        const std::filesystem::path target = FsPath(file.path);
        if (file.kept.empty()) {
            // Nothing stood at its name before it came.
            std::error_code error;
            if (file.placed && std::filesystem::remove(target, error)) file.placed = false;
            return;
        }
        std::string error;
        if (platform::rename_over(file.kept, target, error)) {
            file.placed = false;
            file.kept.clear();
        }
        // Else the old file stays under its hidden name: a failure removes nothing.
    }

    // A side file of an earlier run is removed only where a file (or link) stands, never a folder.
    static bool StaleFileAt(const std::string& path) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(FsPath(path), error);
        return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
    }

    void TellRemoved(Waiting& removal) const {
        const char* whose = run_.sideFilesPlaced_.contains(removal.key) ? "an earlier entry of the same name"
                                                                        : "an earlier run";
        removal.told = FormattedText("Removed %s, a side file of %s: %s was not converted.\n",
                                     removal.path.c_str(), whose, removal.resource.c_str());
    }

    static void TellNotRemoved(Waiting& removal, const std::string& cause) {
        removal.told = FormattedText("Error: Couldn't remove the old side file %s: %s\n",
                                     removal.path.c_str(), cause.c_str());
    }

    WriteRun& run_;
    std::vector<Waiting>& waiting_;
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
        // lines that reported them, and so is the entry's file once its unit ends.
        if (openUnit_ != 0 && units_[openUnit_ - 1].failedSide.empty())
            units_[openUnit_ - 1].failedSide = conversion.failedPath;  // none for a refused name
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

bool WriteRun::WroteSideFile(const std::string& path) const {
    return !sideFilesWritten_.empty() && sideFilesWritten_.contains(FileKeyOf(path));
}

void WriteRun::SideFileFailed(const std::string& path, bool refused) {
    if (conversion_ == nullptr) return;
    if (!refused && conversion_->failedPath.empty()) conversion_->failedPath = path;
    conversion_->failed = true;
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
