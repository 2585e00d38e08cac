// What one run of the tool writes and removes.
//
// Extraction, the converter pass before packing and single-file mode each write many files: the
// entries, the file-order text, side files beside resources, rebuilt resources. A WriteRun owns
// them from the moment each is complete until it is in place:
// - Every file is written beside its name and waits, complete and closed, until the run puts the
//   waiting files in place together: the data of those that replace a file are made durable with
//   one wait for the disk, then each is renamed over its name, in the order they were finished.
//   Until then the old file is there (or none); a run that is killed leaves every visible file
//   old or new, and the hidden new files of the killed run (".<name>.<process>.<n>.new") behind.
// - Its users put the files in place between two entries or resources whenever what waits passes
//   a bound (Full(): kCommitBytes, or kCommitFiles files), so that a run needs no more free room
//   than the bound and its largest file.
// - A file written twice in one run (an archive that names an entry twice) is the later one: the
//   first waiting copy is dropped when the second is opened.
// - While files wait, the tool's messages are held back in order, and given out when the files
//   are in place. A message that reports writing a file (ReportWritten) is given out only when
//   the file was put in place; otherwise "Error: Couldn't write <file>: <cause>" stands in its
//   place, and callers take such a file out of their counts.
// - The side files of one resource are one group (ConvertResource): when one of them cannot be
//   written, none of the resource's new side files replaces the old one, and nothing is removed.
//   When the converter refused what the resource holds, the side files of an earlier run are
//   removed beside it where the run was made with StaleSideFiles::kRemove (extraction), each
//   with a line naming it, so that packing never rebuilds the resource from them.
// - Within one run no resource's converter writes over a side file that another resource's
//   converter wrote (see ClaimSideFiles).
// One run lives at a time; without one, every file is put in place as soon as it is finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "arc_tool/log.h"

class WriteRun {
  public:
    enum class StaleSideFiles { kKeep, kRemove };

    // What waits is put in place once it passes either bound.
    static constexpr std::uint64_t kCommitBytes = std::uint64_t{256} << 20;
    static constexpr std::size_t kCommitFiles = 2000;

    explicit WriteRun(StaleSideFiles stale);
    // Puts in place what still waits.
    ~WriteRun();
    WriteRun(const WriteRun&) = delete;
    WriteRun& operator=(const WriteRun&) = delete;

    // The run that lives, or nullptr.
    static WriteRun* Current();

    // Puts every waiting file in place and gives out the held messages. The paths of the files
    // that could not be put in place (each reported), in the order they were finished.
    std::vector<std::string> Commit();
    // What waits has passed a bound: the caller commits between two entries or resources (never
    // within one).
    bool Full() const { return waitingBytes_ >= kCommitBytes || waiting_.size() >= kCommitFiles; }

    // For OutputFile: forgets the file waiting under key, if any (a later write of the same file
    // wins; the messages that reported the first stay).
    void Forget(const std::string& key);
    // For OutputFile: takes a complete new file over, to be put in place at path. replaces: a
    // file is there now.
    void Hold(std::filesystem::path new_file, const std::string& path, const std::string& key,
              std::uint64_t size, bool replaces);

    // Runs convert, a converter that writes the side files of resource (all it may write are
    // named in side_files); returns what convert returned, or false when a side file could not
    // be written.
    bool ConvertResource(const std::string& resource, const std::vector<std::string>& side_files,
                         const std::function<bool()>& convert);
    // Before a side file of the resource being converted is opened: false, with the "Error: "
    // line, when one of its side files was written in this run for another resource (all are
    // checked at the first claim, so that a resource gets all or none).
    bool ClaimSideFiles();
    // Once a side file is complete.
    void SideFileWritten(const std::string& path);
    // A side file could not be opened or written.
    void SideFileFailed();

    // The bytes the file at path holds now, as the caller has just read them: while they are
    // known, a write of the file named by the same text compares its new bytes with them instead
    // of reading the file again. The caller keeps them alive until ForgetKnownBytes().
    void KnowBytes(const std::string& path, std::span<const std::uint8_t> bytes);
    void ForgetKnownBytes();
    // The bytes known for the path text, if any.
    std::optional<std::span<const std::uint8_t>> KnownBytes(const std::string& path) const;
    // True when some file waits, so that a file opened now may be one of them.
    bool AnyWaiting() const { return !waitingByKey_.empty(); }

    // Logs format (which holds one "%s", for path) once path's file is in place.
    void ReportWritten(const std::string& path, const char* format, bool print_only = false);

  private:
    struct Waiting {
        std::filesystem::path newFile;  // empty once dropped
        std::string path;               // as the messages name it
        std::uint64_t size = 0;
        bool replaces = false;
        std::size_t group = 0;       // the resource conversion that wrote it, from 1; 0 none
        bool reportMessages = true;  // false: the messages that report it are not given out
        std::string failure;         // why it could not be put in place
    };
    struct Conversion;
    struct SideFileOwner {
        std::string key;   // the resource's file key
        std::string path;  // as the messages name it
    };

    // The number of the file waiting for path, from 1; 0 when none waits.
    std::size_t NumberOf(const std::string& key) const;
    void Drop(Waiting& file);
    void RemoveStaleSideFiles(const Conversion& conversion);
    void PutInPlace();
    void GiveOutMessages();

    StaleSideFiles stale_;
    std::vector<Waiting> waiting_;
    std::unordered_map<std::string, std::size_t> waitingByKey_;  // number of the file
    std::uint64_t waitingBytes_ = 0;
    std::vector<HeldMessage> held_;
    std::map<std::string, SideFileOwner> sideFilesWritten_;  // by the side file's key
    Conversion* conversion_ = nullptr;                       // the resource being converted
    std::string knownPath_;                                  // the file whose bytes are known, if any
    std::span<const std::uint8_t> knownBytes_;
    std::size_t conversions_ = 0;
};

// The key under which two path texts that name one file meet (platform::file_name_key).
std::string FileKeyOf(const std::string& path);

// As WriteRun::ReportWritten on the run that lives; logged at once without one.
void ReportWritten(const std::string& path, const char* format);
// The same, printed on the console only, also with "-silent".
void PrintWritten(const std::string& path, const char* format);
