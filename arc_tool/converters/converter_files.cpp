/*
 * Shared file handling for the converters: reading whole files (into a vector through InputFile,
 * or through a platform::WholeFile kept in FileBytes), turning side texts that are UTF-16 with a
 * byte-order mark into UTF-8, and writing files whole through OutputFile, with open failures
 * reported in each converter's own words. Side-file writes go through the current WriteRun when
 * there is one, in a fixed order: ClaimSideFiles before opening, then SideFileWritten or
 * SideFileFailed. With no run, claims are always granted and those reports are dropped.
 * StreamedFile keeps the same order for a file written in pieces, and holds back its open failure
 * until Finish.
 */
#include "arc_tool/converters/converter_files.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "arc_tool/converters/text_encoding.h"
#include "arc_tool/file_io.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "arc_tool/tool_settings.h"
#include "arc_tool/write_run.h"
#include "platform/platform.h"

namespace {

// Gives the text that comes before the path and " for writing."; the return after the switch
// covers a value outside the named enumerators, which falls back to the kErrorCouldnt words.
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

}  // namespace

// none and missing print nothing, so each converter can report a missing file in its own words or
// not at all.
void LogUnreadableFile(const std::string& path, platform::WholeFile::Failure failure,
                       const std::string& error) {
    switch (failure) {
        case platform::WholeFile::Failure::not_regular:
            LogNotRegularFile(path);
            break;
        case platform::WholeFile::Failure::no_memory:
            LogMessage("Error: Not enough memory to read %s.\n", path.c_str());
            break;
        case platform::WholeFile::Failure::unreadable:
            LogMessage("Error: Couldn't read %s: %s\n", path.c_str(), error.c_str());
            break;
        case platform::WholeFile::Failure::none:
        case platform::WholeFile::Failure::missing:
            break;
    }
}

std::string JoinToolPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    // Read straight into the vector the caller keeps, so that a large file is held once.
    InputFile file;
    if (!file.Open(path)) {
        // Missing, no regular file, or no leave to read it (or, on Windows, locked by another
        // program): said here unless it is missing.
        LogUnreadableFile(path, file.OpenFailure(), file.Error());
        return std::nullopt;
    }
    try {
        // Checked before the vector is built, because a size above max_size would make the
        // constructor throw length_error, which bad_alloc does not catch. It also keeps the cast
        // to size_t from cutting down a 64-bit size where size_t is narrower.
        if (file.Size() <= std::vector<std::uint8_t>().max_size()) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
            // A failed ReadAt is reported as unreadable with a fixed cause, not with the system's
            // error text.
            if (file.ReadAt(0, bytes)) return bytes;
            LogUnreadableFile(path, platform::WholeFile::Failure::unreadable,
                              "The file shrank while it was read");
            return std::nullopt;
        }
    } catch (const std::bad_alloc&) {
        // Told below, as a file too large for the vector is.
    }
    // Reached both for a file too large for a vector and for an allocation that threw.
    LogUnreadableFile(path, platform::WholeFile::Failure::no_memory, {});
    return std::nullopt;
}

// The WholeFile is put on the heap before open, so FileBytes can be moved without moving the
// WholeFile; on failure, its failure() and error() say why.
std::optional<FileBytes> ReadFileBytes(const std::string& path) {
    FileBytes whole;
    whole.file_ = std::make_unique<platform::WholeFile>();
    if (!whole.file_->open(FsPath(path))) {
        LogUnreadableFile(path, whole.file_->failure(), whole.file_->error());
        return std::nullopt;
    }
    return whole;
}

// The same open, but silent on every failure, since the caller goes on without these bytes.
std::optional<FileBytes> ReadFileBytesToCompare(const std::string& path) {
    FileBytes whole;
    whole.file_ = std::make_unique<platform::WholeFile>();
    if (!whole.file_->open(FsPath(path))) return std::nullopt;
    return whole;
}

bool OpenOrSayWhy(InputFile& file, const std::string& path) {
    if (file.Open(path)) return true;
    LogUnreadableFile(path, file.OpenFailure(), file.Error());
    return false;
}

void LogNotWellFormedUtf16(const std::string& path, const std::string& fault) {
    LogMessage(
        "Error: %s is UTF-16 text that is not well formed (%s), so it is not read; save it as UTF-8 or "
        "ANSI. The resource stays as it was.\n",
        path.c_str(), fault.c_str());
}

void LogUnmarkedUtf16(const std::string& path) {
    LogMessage(
        "Error: %s is UTF-16 without a byte-order mark, so it is not read; save it as UTF-8 or as UTF-16 "
        "with its byte-order mark. The resource stays as it was.\n",
        path.c_str());
}

namespace {

// The text's UTF-8 in utf8 when its bytes are UTF-16 with its mark; false (said) when they are not
// well formed, or are UTF-16 without its mark.
bool ConvertUtf16(std::span<const std::uint8_t> bytes, const std::string& path,
                  std::optional<std::string>& utf8) {
    // Checked first: UTF-16 without its mark is refused outright rather than read as bytes.
    if (UnmarkedUtf16Encoding(bytes)) {
        LogUnmarkedUtf16(path);
        return false;
    }
    std::optional<Utf16Text> text = Utf16TextAsUtf8(bytes);
    // nullopt means the bytes are not UTF-16 with a mark; this still succeeds with utf8 left
    // empty, and the caller keeps the raw bytes.
    if (!text) return true;
    if (!text->fault.empty()) {
        LogNotWellFormedUtf16(path, text->fault);
        return false;
    }
    utf8 = std::move(text->utf8);
    return true;
}

}  // namespace

// Converted UTF-8 comes first, then the whole-file bytes, then the vector; the readers below set
// either utf8_ or the raw storage.
std::string_view SideText::Text() const {
    if (utf8_) return *utf8_;
    if (file_) return file_->Text();
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
}

std::optional<SideText> ReadSideText(const std::string& path) {
    std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    SideText text;
    if (!ConvertUtf16(*bytes, path, text.utf8_)) return std::nullopt;
    // The raw bytes are kept only when nothing was converted, and they are moved, so UTF-8 or ANSI
    // text is not copied.
    if (!text.utf8_) text.bytes_ = std::move(*bytes);
    return text;
}

std::optional<SideText> ReadSideTextBytes(const std::string& path) {
    std::optional<FileBytes> file = ReadFileBytes(path);
    if (!file) return std::nullopt;
    SideText text;
    if (!ConvertUtf16(file->Bytes(), path, text.utf8_)) return std::nullopt;
    // As above: the FileBytes is kept only when the text needed no conversion.
    if (!text.utf8_) text.file_ = std::move(file);
    return text;
}

void LogNotReadBack(const std::string& path, const std::string& cause, const char* kind) {
    LogMessage("Error: %s would not read back (%s). The %s stays as it was.\n", path.c_str(), cause.c_str(),
               kind);
}

// An empty file has size 0 and so counts as existing.
bool FileExists(const std::string& path) {
    return RegularFileSize(path) >= 0;
}

void LogImageWithoutInfoText(const std::string& image_path, const std::string& text_path) {
    LogMessage(
        "Warning: %s has no info text %s beside it, so it is not packed; the texture stays as it was.\n",
        image_path.c_str(), text_path.c_str());
}

bool PathTaken(const std::string& path) {
    std::error_code error;
    // symlink_status makes a dangling link count as taken; on an error the status is unknown, and
    // exists then gives false.
    return std::filesystem::exists(std::filesystem::symlink_status(FsPath(path), error));
}

namespace {

// WriteFileWith; refused tells that the name was refused as one of the run's own files.
bool WriteFileTellingRefusal(const std::string& path, OpenFailureWords words,
                             const std::function<WriteStep(OutputFile&)>& write, bool& refused) {
    OutputFile file(path);
    if (!file.Open()) {
        // Refused is read only after a failed open; a refused name is not logged here, only passed
        // back to the caller.
        refused = file.Refused();
        if (!refused) LogMessage("%s%s for writing.\n", OpenFailurePrefix(words), path.c_str());
        return false;
    }
    const WriteStep step = write(file);
    // Success needs both kDone and a successful Finish. A kDone whose Finish fails is logged with
    // the file's error; kAbandoned is silent because the writer has already said why.
    if (step == WriteStep::kDone && file.Finish()) return true;
    if (step != WriteStep::kAbandoned) {
        LogMessage("Error: Couldn't write %s: %s\n", path.c_str(), file.Error().c_str());
    }
    return false;
}

}  // namespace

bool WriteFileWith(const std::string& path, OpenFailureWords words,
                   const std::function<WriteStep(OutputFile&)>& write) {
    // Plain writes have no use for the refusal, so it is dropped.
    bool refused = false;
    return WriteFileTellingRefusal(path, words, write, refused);
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes, OpenFailureWords words) {
    return WriteFileWith(path, words, [&](OutputFile& file) {
        return file.Write(bytes) ? WriteStep::kDone : WriteStep::kWriteFailed;
    });
}

bool WriteJoinedFile(const std::string& path, std::span<const std::uint8_t> head,
                     std::span<const std::uint8_t> tail, OpenFailureWords words) {
    return WriteFileWith(path, words, [&](OutputFile& file) {
        // && stops after a failed head, so the tail is never written after it.
        return file.Write(head) && file.Write(tail) ? WriteStep::kDone : WriteStep::kWriteFailed;
    });
}

bool WriteWholeFile(const std::string& path, std::string_view text, OpenFailureWords words) {
    // The text is viewed as bytes in place, with no copy.
    return WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                          words);
}

bool ConvertToSideFiles(const std::string& resource, const std::vector<std::string>& side_files,
                        const std::function<bool()>& convert) {
    WriteRun* run = WriteRun::Current();
    // With no current run, convert runs directly and no side-file rules apply.
    return run != nullptr ? run->ConvertResource(resource, side_files, convert) : convert();
}

bool ClaimSideFiles() {
    WriteRun* run = WriteRun::Current();
    // With no run, the claim is always granted.
    return run == nullptr || run->ClaimSideFiles();
}

void SideFileWritten(const std::string& path) {
    if (WriteRun* run = WriteRun::Current()) run->SideFileWritten(path);
}

void SideFileFailed(const std::string& path, bool refused) {
    if (WriteRun* run = WriteRun::Current()) run->SideFileFailed(path, refused);
}

bool WriteSideFileWith(const std::string& path, OpenFailureWords words,
                       const std::function<WriteStep(OutputFile&)>& write) {
    // The claim comes before the open, so a clash with another resource's side file leaves nothing
    // written.
    if (!ClaimSideFiles()) return false;
    bool refused = false;
    if (!WriteFileTellingRefusal(path, words, write, refused)) {
        // The refusal is passed on so the run can tell a refused name from a failed write.
        SideFileFailed(path, refused);
        return false;
    }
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

// file_ is only constructed here; nothing is created until Open().
StreamedFile::StreamedFile(const std::string& path, OpenFailureWords words)
    : path_(path), words_(words), file_(path) {}

bool StreamedFile::Open() {
    opened_ = file_.Open();
    return opened_;
}

bool StreamedFile::Append(std::string_view text) {
    // A file that never opened swallows appends and reports success, so the writer runs to its end
    // and Finish() reports the failure once.
    if (!opened_) return true;
    // write_failed_ sticks: after the first failed write, later appends are skipped and all return
    // false.
    if (!write_failed_) write_failed_ = !file_.Write(text);
    return !write_failed_;
}

bool StreamedFile::Finish() {
    if (!opened_) {
        // Same rule as WriteFileTellingRefusal: a refused name is not logged, but the refusal is
        // passed to SideFileFailed.
        if (!file_.Refused()) LogMessage("%s%s for writing.\n", OpenFailurePrefix(words_), path_.c_str());
        SideFileFailed(path_, file_.Refused());
        return false;
    }
    // After a failed write, file_.Finish() is skipped, so the file is not put in place.
    if (!write_failed_ && file_.Finish()) return true;
    LogMessage("Error: Couldn't write %s: %s\n", path_.c_str(), file_.Error().c_str());
    // refused is false here because the open succeeded; the failure came later.
    SideFileFailed(path_, false);
    return false;
}
