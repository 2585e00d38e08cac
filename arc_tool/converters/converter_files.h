// File access shared by the resource converters: paths in the tool's text form (see
// file_paths.h), whole-file reads and whole-file replacement of side files and resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/file_io.h"

// "folder\name", or name alone when there is no folder (single-file mode writes beside the input).
std::string JoinToolPath(const std::string& folder, const std::string& name);

// The whole file, or nothing when it is missing, unreadable or too large to hold in memory. A file
// that is there but is no regular file (a folder, a pipe), is too large to hold ("Error: Not
// enough memory to read <file>."), may not be read or is locked by another program ("Error:
// Couldn't read <file>: <cause>") or cannot be read whole (it shrinks while it is read, say) is
// reported here with an "Error: " line naming it; a missing file is not: each converter reports a
// missing file in its own words, or none at all.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
// Says why a file that is there could not be read (not a regular file, too large to hold, the
// system's cause); a missing one is left to the caller.
void LogUnreadableFile(const std::string& path, platform::WholeFile::Failure failure,
                       const std::string& error);
// True when something (a file, a folder, a pipe) stands at path.
bool PathTaken(const std::string& path);
// A texture's image (DDS or TGA) without its info text is not packed: the warning that says so.
void LogImageWithoutInfoText(const std::string& image_path, const std::string& text_path);

// The bytes of a whole file, read-only (see platform::WholeFile: mapped on Windows, where no other
// program may change the file meanwhile; read into memory that is not cleared first elsewhere).
class FileBytes {
  public:
    std::span<const std::uint8_t> Bytes() const { return {file_->data(), file_->size()}; }
    std::string_view Text() const { return {reinterpret_cast<const char*>(file_->data()), file_->size()}; }
    std::size_t Size() const { return file_->size(); }

  private:
    friend std::optional<FileBytes> ReadFileBytes(const std::string& path);
    friend std::optional<FileBytes> ReadFileBytesToCompare(const std::string& path);
    std::unique_ptr<platform::WholeFile> file_;
};
// As ReadWholeFile.
std::optional<FileBytes> ReadFileBytes(const std::string& path);
// The same without a word: for bytes that only spare work (the old file that a rebuilt one is
// compared with), whose caller goes on without them.
std::optional<FileBytes> ReadFileBytesToCompare(const std::string& path);
// Opens a file to read it in pieces; false when it cannot, with the line of ReadWholeFile for a
// file that is there.
bool OpenOrSayWhy(InputFile& file, const std::string& path);

// A side text as the converters' readers take it (see text_encoding.h): the file's bytes, or their
// UTF-8 when the file is UTF-16 with its byte-order mark. A UTF-8 text is not copied.
class SideText {
  public:
    std::string_view Text() const;

  private:
    friend std::optional<SideText> ReadSideText(const std::string& path);
    friend std::optional<SideText> ReadSideTextBytes(const std::string& path);
    std::vector<std::uint8_t> bytes_;
    std::optional<FileBytes> file_;
    std::optional<std::string> utf8_;
};
// Read as ReadWholeFile reads a file; nothing, with the line that names the file, for UTF-16 that
// is not well formed (LogNotWellFormedUtf16) and for UTF-16 without its byte-order mark
// (LogUnmarkedUtf16).
std::optional<SideText> ReadSideText(const std::string& path);
// The same read as ReadFileBytes reads a file (mapped on Windows), for large texts.
std::optional<SideText> ReadSideTextBytes(const std::string& path);
// "Error: <path> is UTF-16 text that is not well formed (<fault>), so it is not read; save it as
// UTF-8 or ANSI. The resource stays as it was."
void LogNotWellFormedUtf16(const std::string& path, const std::string& fault);
// "Error: <path> is UTF-16 without a byte-order mark, so it is not read; save it as UTF-8 or as
// UTF-16 with its byte-order mark. The resource stays as it was."
void LogUnmarkedUtf16(const std::string& path);

// Before a rebuilt resource replaces the old one, the tool's own reader of its kind reads it back;
// one that would be refused, or read back other than the values its side files gave, is not
// written. This is the line that says so: "Error: <path> would not read back (<cause>). The
// <kind> stays as it was."
void LogNotReadBack(const std::string& path, const std::string& cause, const char* kind);

// How a converter says that it cannot open a file for writing: each converter has its own words,
// which the path and " for writing." follow.
enum class OpenFailureWords {
    kErrorCouldnt,   // "Error: Couldn't open ": TEX to DDS, xbox TEX to TGA, MOD to text
    kCouldnt,        // "Couldn't open ": DDS or TGA back to TEX
    kErrorCouldNot,  // "Error: Could not open ": ITL, LOT and XFS both ways
    kCouldNot,       // "Could not open ": GMD both ways
    kErrorFailed,    // "Error: Failed to open ": MOD update
};

// Writes a side file or a rebuilt resource whole (see OutputFile): an existing file is replaced
// only once the new content is complete. On failure path is left as it was (or missing, if it
// was): a file that cannot be opened is reported in the converter's words, a failure after that
// (write, flush, rename) with "Error: Couldn't write <path>: <cause>".
// What a writer given to WriteFileWith did: wrote all, failed to write, or stopped after
// reporting why.
enum class WriteStep { kDone, kWriteFailed, kAbandoned };
// Writes path whole as WriteWholeFile does, with what write(file) writes into it; a writer that
// gives kAbandoned has reported why it stopped, and nothing more is said.
bool WriteFileWith(const std::string& path, OpenFailureWords words,
                   const std::function<WriteStep(OutputFile&)>& write);
bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, OpenFailureWords words);
bool WriteWholeFile(const std::string& path, std::string_view text, OpenFailureWords words);
// The same for a file made of two pieces, written one after the other.
bool WriteJoinedFile(const std::string& path, std::span<const std::uint8_t> head,
                     std::span<const std::uint8_t> tail, OpenFailureWords words);

// A side file or rebuilt resource written as it is made, with the guarantees of WriteWholeFile:
// nothing counts as written before Finish() succeeds, and a failed file, or one that is never
// finished, leaves path as it was. Each piece goes to the file as it is appended, so the writer
// hands it pieces of a size worth a write. A file that cannot be created takes what is appended
// and lets it go, so that the writer runs to its end; Finish() then reports the failure. After a
// failed write Append() returns false, so that the writer can stop.
class StreamedFile {
  public:
    StreamedFile(const std::string& path, OpenFailureWords words);
    // False when the file cannot be opened (reported by Finish() in the converter's words).
    bool Open();
    bool Append(std::string_view text);
    // Puts the file in place; on failure logs "Error: Couldn't write <path>: <cause>" and leaves
    // path as it was.
    bool Finish();
    // True once a write has failed (not for a file that could not be created).
    bool WriteFailed() const { return write_failed_; }

  private:
    std::string path_;
    OpenFailureWords words_;
    OutputFile file_;
    bool opened_ = false;
    bool write_failed_ = false;
};

// Side files: what a converter writes beside a resource while an archive is extracted, or beside
// a single resource file. The converter dispatch runs each such converter through
// ConvertToSideFiles, with the resource's file (the extracted entry, or the file given) and every
// side file the converter writes for it; the run that lives keeps the rules for them (see
// WriteRun::ConvertResource in write_run.h). Returns what convert returned, or false when a side
// file could not be written.
bool ConvertToSideFiles(const std::string& resource, const std::vector<std::string>& side_files,
                        const std::function<bool()>& convert);

// For a converter that writes a side file itself: ClaimSideFiles before opening it (false, with
// the "Error: " line, when another resource's side file stands in the way: all of them are
// checked at the first claim), SideFileWritten once it is complete, SideFileFailed when it
// could not be written; refused: its name was refused as one of the run's own files (see
// OutputFile::Refused), which keeps out the resource's other side files but not the entry.
bool ClaimSideFiles();
void SideFileWritten(const std::string& path);
void SideFileFailed(const std::string& path, bool refused);

// WriteFileWith and WriteWholeFile for a side file; inside ConvertToSideFiles they keep to the
// rules above.
bool WriteSideFileWith(const std::string& path, OpenFailureWords words,
                       const std::function<WriteStep(OutputFile&)>& write);
bool WriteSideFile(const std::string& path, std::span<const std::uint8_t> bytes, OpenFailureWords words);
bool WriteSideFile(const std::string& path, std::string_view text, OpenFailureWords words);
