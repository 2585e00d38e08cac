// Binary file access for the archive roads, by path text (see file_paths.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// A file opened for reading, read by position. Only a regular file is opened, and the opening
// never waits: a pipe or a device at the name is refused (see platform::FileReader).
class InputFile {
  public:
    using Failure = platform::FileReader::Failure;

    bool Open(std::string_view path);
    bool IsOpen() const { return file_.is_open(); }
    std::uint64_t Size() const { return file_.size(); }
    // Reads exactly bytes.size() bytes at offset; false when the file does not hold them.
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes);
    void Close() { file_.close(); }
    // Why Open() failed, and the cause in the system's words.
    Failure OpenFailure() const { return file_.failure(); }
    const std::string& Error() const { return file_.error(); }

  private:
    platform::FileReader file_;
};

// A byte buffer that grows on demand and does not clear what it hands out. A larger buffer
// is made only after the old one has been released.
class ByteBuffer {
  public:
    std::span<std::uint8_t> Get(std::size_t size);

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
};

// A file the tool writes whole: an entry, a file-order text, a listing, a side file. It is
// written beside its name and put in place only once complete (see platform::FileReplacement),
// over the old file when one is there. Until Finish() succeeds nothing counts as written; when a
// step fails, or the object goes away unfinished, no new file is left behind and an old one stays
// as it was. While a WriteRun lives, Finish() hands the complete file to the run, which puts it in
// place with the run's others (see write_run.h); without one, Finish() puts it in place at once.
// While the new bytes equal the old file's, they are compared, not written: a file that gets
// the very bytes it holds stays as it is, which spares the disk the new copy and the old one's
// release. The new file beside it is then made only at the first byte that differs.
class OutputFile {
  public:
    explicit OutputFile(std::string_view path);
    // False when the file cannot be made, or its name is taken by something that cannot be
    // replaced (a folder, a file that may not be written); Error() says why. A name that is one
    // of the run's own files is refused with a line of its own (see run_files.h): Refused().
    bool Open();
    // Open() refused the name as one of the run's own files and has told so: the caller adds
    // no line of its own.
    bool Refused() const { return refused_; }
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view text);
    bool Finish();
    // After Finish(): the file held these very bytes already, so nothing was written.
    bool Unchanged() const { return unchanged_; }
    // The cause of the last failure in the system's words.
    const std::string& Error() const;

  private:
    // True when bytes equal the old file's from the compared length on.
    bool SameAsOld(std::span<const std::uint8_t> bytes);
    // Ends the comparison: the old bytes found equal so far go into the new file.
    bool WriteComparedBytes();
    // Reads length bytes of the old file from offset, piece by piece into old_bytes_, and hands
    // each piece with its place from offset to use, until use returns false. False when a read
    // fails or use stops.
    template <typename Use>
    bool ReadOld(std::uint64_t offset, std::uint64_t length, Use use);
    std::uint64_t OldSize() const;
    void StopComparing();

    std::string text_;
    std::string key_;  // the file's key in the run that lives, if one does
    platform::FileReplacement replacement_;
    bool comparing_ = false;  // the new bytes equal the old file's first compared_ bytes
    bool unchanged_ = false;
    bool refused_ = false;
    std::optional<std::span<const std::uint8_t>> known_;  // the old bytes, where they are known
    InputFile old_;                                       // else the old file, open while comparing
    std::uint64_t compared_ = 0;
    std::uint64_t written_ = 0;  // bytes of the new file, those found equal included
    ByteBuffer old_bytes_;       // the old file's bytes read back, one piece at a time
    std::string error_;          // a failure to read the old file back
};

// Tells that a file the run reads is there but is no regular file (a folder, a pipe, a device):
// "Error: <file> is not a regular file. Skipping it."
void LogNotRegularFile(const std::string& path);
