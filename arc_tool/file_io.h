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

// A file opened for reading, read by position.
class InputFile {
  public:
    bool Open(std::string_view path);
    bool IsOpen() const { return stream_.is_open(); }
    std::uint64_t Size() const { return size_; }
    // Reads exactly bytes.size() bytes at offset; false when the file does not hold them.
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes);
    void Close() { stream_.close(); }

  private:
    // Where the stream stands after the last read, so that reads in order do not seek (a seek
    // drops the stream's buffer): kUnknown after a failed one.
    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};

    std::ifstream stream_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = kUnknown;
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

// A file the tool writes whole: an entry, a file-order text, a listing. A path that is not there
// yet is written in place; a file that is there (the user's) is replaced only once the new
// content is complete. Until Finish() succeeds nothing counts as written; when a step fails, or
// the object goes away unfinished, no new file is left behind and an old one stays as it was.
// While a ReplacementRun lives, a replacement finished by Finish() waits with the run's others
// until the run puts them all in place at once; until then the old file is there. Without one,
// Finish() puts it in place at once.
// While the new bytes equal the old file's, they are compared, not written: a file that gets
// the very bytes it holds stays as it is, which spares the disk the new copy and the old one's
// release. The new file beside it is then made only at the first byte that differs, so that a
// replacement refused there is reported by Write() or Finish() rather than by Open().
class OutputFile {
  public:
    explicit OutputFile(std::string_view path);
    // False when the file cannot be created; Error() says why.
    bool Open();
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view text);
    bool Finish();
    // True when the file replaces one that was there (and not by the same bytes).
    bool Replaces() const { return replacement_.has_value(); }
    // The cause of the last failure in the system's words.
    const std::string& Error() const;

  private:
    // True when bytes equal the old file's from the compared length on.
    bool SameAsOld(std::span<const std::uint8_t> bytes);
    // Ends the comparison: the old bytes found equal so far go into the replacement.
    bool WriteComparedBytes();
    // Reads length bytes of the old file from offset, piece by piece into old_bytes_, and hands
    // each piece with its place from offset to use, until use returns false. False when a read
    // fails or use stops.
    template <typename Use>
    bool ReadOld(std::uint64_t offset, std::uint64_t length, Use use);

    std::string text_;
    std::filesystem::path path_;
    platform::NewFile new_file_;
    std::optional<platform::FileReplacement> replacement_;
    InputFile old_;  // open while the new bytes equal its first compared_ bytes
    std::uint64_t compared_ = 0;
    ByteBuffer old_bytes_;  // the old file's bytes read back, one piece at a time
    std::string error_;     // a failure to read the old file back
};

// Gathers the replacements that OutputFile::Finish() makes while it lives, so that a road that
// writes many files waits for the disk once for all of them (see platform::ReplacementBatch).
// One at a time; a road commits its run before it counts its files and before it reads a file it
// replaced.
class ReplacementRun {
  public:
    ReplacementRun();
    // Commits what is still waiting.
    ~ReplacementRun();
    ReplacementRun(const ReplacementRun&) = delete;
    ReplacementRun& operator=(const ReplacementRun&) = delete;

    // Puts every waiting replacement in place. Each one that fails keeps its old file and is
    // logged as "Error: Couldn't write %s: %s\n"; their paths are returned, in the order they
    // were finished.
    std::vector<std::string> Commit();

  private:
    friend class OutputFile;
    platform::ReplacementBatch batch_;
    std::vector<std::string> paths_;
};

// The two paths name one file (the same file through another name or link counts too).
bool IsSameFile(std::string_view a, std::string_view b);
