// What one run of the tool writes and removes.
//
// Extraction, the converter pass before packing and single-file mode each write many files: the
// entries, the file-order text, side files beside resources, rebuilt resources. A WriteRun owns
// them from the moment each is complete until it is in place:
// - Every file is written beside its name and waits, complete and closed, until the run puts the
//   waiting files in place together: the data of those that replace a file are made durable with
//   one wait for the disk, then each is renamed over its name, in the order they were finished.
//   Until then the old file is there (or none); a run that is killed leaves every visible file
//   old or new, and the hidden new files of the killed run (".<name>.<process>.<n>.new") behind,
//   which the next extraction into the folder removes (see extraction_folders.h).
// - Its users put the files in place between two entries or resources whenever what waits passes
//   a bound (Full(): kCommitBytes, or kCommitFiles files), so that a run needs no more free room
//   than the bound and its largest file.
// - An extracted entry's file and the side files its converter writes are one Unit, put in place
//   whole or not at all: an entry never stands beside side files other than its own, which
//   packing would rebuild it from. A unit whose entry file could not be written leaves nothing
//   behind, and so does one whose side file could not be written (but not one whose side file's
//   name is one of the run's own files, see SideFileFailed): its entry keeps its old file and is
//   told as not written (Unit::Complete). A file written twice in one run (an archive that
//   names an entry twice) is the later one, but only once the later unit is complete: until then
//   the earlier copy waits, and a later copy that fails leaves it to be put in place. The earlier
//   copy of an entry goes with all its side files, so that none of them stays beside the later
//   resource.
// - The files of a unit, or the side files of one resource outside a unit, are put in place in an
//   order in which the folder packs to the old resource or the new one after every rename (see
//   Placing in write_run.cpp): the old side files are first set aside under hidden names
//   (".<name>.<process>.<n>.old"), then the entry's file is renamed over its name, then the new
//   side files follow; what was set aside is removed last. Packing takes a resource whose side
//   files are not all there as it stands. When a step fails, what was done is undone.
// - While files wait, the tool's messages are held back in order, and given out when the files
//   are in place. A message that reports writing a file (ReportWritten) is given out only when
//   the file was put in place; otherwise "Error: Couldn't write <file>: <cause>" stands in its
//   place, and callers take such a file out of their counts. A file dropped for a later copy is
//   neither told nor counted.
// - The side files of one resource are one group (ConvertResource): when one of them cannot be
//   written, or cannot be put in place, none of the resource's new side files replaces the old
//   one, and nothing is removed. When the converter refused what the resource holds, the side
//   files of an earlier run are removed beside it where the run was made with
//   StaleSideFiles::kRemove (extraction), together with the entry's file, each with a line naming
//   it, so that packing never rebuilds the resource from them.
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
#include <unordered_set>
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

    // What a commit did with the files that waited, each by its path as the messages name it.
    struct Outcome {
        std::vector<std::string> placed;  // put in place
        std::vector<std::string> failed;  // could not be put in place (each reported)
    };
    // Puts every waiting file in place and gives out the held messages.
    Outcome Commit();
    // What waits has passed a bound: the caller commits between two entries or resources (never
    // within one).
    bool Full() const;

    // The files written for one extracted entry, from its construction until Complete(): the
    // entry's own file at entry_path and the side files of its converter. Without Complete(), the
    // unit is abandoned: its files are dropped with the messages that report them.
    class Unit {
      public:
        Unit(WriteRun& run, const std::string& entry_path);
        ~Unit();
        Unit(const Unit&) = delete;
        Unit& operator=(const Unit&) = delete;
        // False when a side file of the unit could not be written: then the unit is dropped as an
        // abandoned one, and the entry is told as not written ("Error: Couldn't write <entry>: it
        // goes with <side file>, which could not be written").
        bool Complete();

      private:
        WriteRun& run_;
        bool ended_ = false;
    };

    // For OutputFile: true when a copy of the file under key waits, so that the file on the disk
    // is not what a new copy replaces.
    bool Waits(const std::string& key) const { return waitingByKey_.contains(key); }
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
    // True when this run wrote a side file at path, for any resource.
    bool WroteSideFile(const std::string& path) const;
    // The side file at path could not be opened or written. A name refused as one of the run's
    // own files holds none of the resource's side files: it keeps the others out, but not the
    // entry, which no side file of another resource would stand beside.
    void SideFileFailed(const std::string& path, bool refused);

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
    struct Waiting;
    struct UnitState {
        std::string entryPath;  // the entry's own file, as the caller names it
        std::size_t first = 0;  // the number of its first file, from 1; 0 none yet
        std::size_t entry = 0;  // the number of the entry's own file; 0 none
        // The first of its side files that could not be written, if any.
        std::string failedSide{};
    };
    struct Conversion;
    struct SideFileOwner {
        std::string key;   // the resource's file key
        std::string path;  // as the messages name it
    };
    class Placing;

    // The number of the file waiting for key, from 1; 0 when none waits.
    std::size_t NumberOf(const std::string& key) const;
    std::size_t Add(Waiting file);
    // Drops a waiting file (its new file removed, its messages not given out): the copy it took
    // the place of, if any, waits under its key again.
    void Drop(std::size_t number);
    // A complete file takes the place of the earlier copy under its key: the earlier copy is
    // dropped, with its whole unit when it was an entry's own file.
    void Supersede(std::size_t number);
    // False when the unit, complete or not, is dropped.
    bool EndUnit(bool complete);
    void ScheduleStaleSideFileRemovals(const Conversion& conversion);
    void PutInPlace();
    void GiveOutMessages();

    StaleSideFiles stale_;
    std::vector<Waiting> waiting_;
    std::unordered_map<std::string, std::size_t> waitingByKey_;  // number of the file
    std::uint64_t waitingBytes_ = 0;
    std::vector<HeldMessage> held_;
    std::vector<UnitState> units_;                           // of the files that wait
    std::size_t openUnit_ = 0;                               // from 1; 0 none
    std::map<std::string, SideFileOwner> sideFilesWritten_;  // by the side file's key
    std::unordered_set<std::string> sideFilesPlaced_;        // keys of side files put in place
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
