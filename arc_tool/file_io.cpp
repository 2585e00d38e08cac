#include "arc_tool/file_io.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "arc_tool/run_files.h"
#include "arc_tool/write_run.h"

bool InputFile::Open(std::string_view path) {
    return file_.open(FsPath(path));
}

bool InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) {
    if (offset > Size() || Size() - offset < bytes.size()) return false;
    if (bytes.empty()) return true;
    const std::optional<std::size_t> got = file_.read_at(offset, bytes);
    return got && *got == bytes.size();
}

namespace {

// The old file is read back for the comparison in pieces of at most this size.
constexpr std::size_t kComparedPiece = std::size_t{1} << 20;

}  // namespace

OutputFile::OutputFile(std::string_view path) : text_(path), replacement_(FsPath(path)) {}

bool OutputFile::Open() {
    WriteRun* run = WriteRun::Current();
    // A name that may not be written is refused now, as opening it for writing would be.
    if (!replacement_.target_writable()) return false;
    // Nor does a file of the run's own (its archive, its file-order text) make way for it.
    if (!CheckNotRunFile(text_)) {
        error_ = "it is one of the files this run reads";
        refused_ = true;
        return false;
    }
    if (run != nullptr && run->AnyWaiting()) {
        key_ = FileKeyOf(text_);
        // What this run wrote to the same file before waits: this write takes its place once
        // complete, whatever the file on the disk holds.
        if (run->Waits(key_)) return replacement_.open();
    }
    // While the new bytes equal the old file's, nothing is made: the new file beside it is made
    // at the first byte that differs. The old bytes may be known already (see
    // WriteRun::KnowBytes), else they are read back from the file.
    known_ = run != nullptr ? run->KnownBytes(text_) : std::nullopt;
    comparing_ = known_.has_value() || old_.Open(text_);
    if (comparing_) return true;
    return replacement_.open();
}

std::uint64_t OutputFile::OldSize() const {
    return known_ ? known_->size() : old_.Size();
}

void OutputFile::StopComparing() {
    comparing_ = false;
    old_.Close();
    known_.reset();
}

template <typename Use>
bool OutputFile::ReadOld(std::uint64_t offset, std::uint64_t length, Use use) {
    if (known_)
        return length == 0 ||
               use(known_->subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)), 0);
    for (std::uint64_t done = 0; done < length;) {
        const std::span<std::uint8_t> piece =
            old_bytes_.Get(static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kComparedPiece)));
        if (!old_.ReadAt(offset + done, piece) || !use(std::span<const std::uint8_t>(piece), done))
            return false;
        done += piece.size();
    }
    return true;
}

bool OutputFile::SameAsOld(std::span<const std::uint8_t> bytes) {
    if (OldSize() - compared_ < bytes.size()) return false;
    const bool same =
        ReadOld(compared_, bytes.size(), [bytes](std::span<const std::uint8_t> piece, std::uint64_t done) {
            return std::equal(piece.begin(), piece.end(), bytes.begin() + static_cast<std::ptrdiff_t>(done));
        });
    if (same) compared_ += bytes.size();
    return same;
}

bool OutputFile::WriteComparedBytes() {
    if (!replacement_.open()) {
        StopComparing();
        return false;
    }
    bool written = true;
    const bool read =
        ReadOld(0, compared_, [this, &written](std::span<const std::uint8_t> piece, std::uint64_t) {
            written = replacement_.write(piece.data(), piece.size());
            return written;
        });
    StopComparing();
    if (!written) return false;
    if (!read) {
        error_ = std::make_error_code(std::errc::io_error).message();
        replacement_.abandon();
        return false;
    }
    return true;
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
    written_ += bytes.size();
    if (comparing_) {
        if (SameAsOld(bytes)) return true;
        if (!WriteComparedBytes()) return false;
    }
    return replacement_.write(bytes.data(), bytes.size());
}

bool OutputFile::Write(std::string_view text) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool OutputFile::Finish() {
    if (comparing_) {
        if (compared_ == OldSize()) {
            // The file holds these very bytes already.
            StopComparing();
            unchanged_ = true;
            return true;
        }
        if (!WriteComparedBytes()) return false;
    }
    WriteRun* run = WriteRun::Current();
    if (run == nullptr) return replacement_.commit();
    // Only a file that replaces another is made durable before it is put in place.
    // A file that stands at the name (one that could not be read back too) is replaced.
    const bool replaces = replacement_.target_exists();
    std::filesystem::path new_file = replacement_.hand_over(replaces);
    if (new_file.empty()) return false;
    if (key_.empty()) key_ = FileKeyOf(text_);
    run->Hold(std::move(new_file), text_, key_, written_, replaces);
    return true;
}

const std::string& OutputFile::Error() const {
    if (!error_.empty()) return error_;
    return replacement_.error();
}

void LogNotRegularFile(const std::string& path) {
    LogMessage("Error: %s is not a regular file. Skipping it.\n", path.c_str());
}

std::span<std::uint8_t> ByteBuffer::Get(std::size_t size) {
    if (size > capacity_) {
        bytes_.reset();
        capacity_ = 0;
        bytes_.reset(new std::uint8_t[size]);
        capacity_ = size;
    }
    return {bytes_.get(), size};
}
