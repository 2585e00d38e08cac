/*
 * Converts GMD message tables to text files and back. Export checks the table with CheckGmdTable
 * before any file is made, then streams WriteGmdText into the side file. Import feeds the text
 * file in 64 KiB pieces to GmdTextParser, whose stream appends the texts into TableBytes. After
 * Finish and Flush, the header and variables built by the parser are put in front of the texts.
 * The whole table is then read back as a check, and only after that written. Byte order follows
 * the platform setting. Running out of memory during import is caught and reported as a failed
 * conversion.
 */
#include "arc_tool/converters/gmd/gmd_converter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/gmd/gmd_format.h"
#include "arc_tool/converters/gmd/gmd_reader.h"
#include "arc_tool/converters/gmd/gmd_text_parser.h"
#include "arc_tool/converters/text_encoding.h"
#include "arc_tool/file_io.h"
#include "arc_tool/log.h"
#include "arc_tool/text_bytes.h"
#include "arc_tool/write_run.h"
#include "platform/platform.h"

namespace {

// GMD fields are little-endian on pc only: 3ds tables are byte-reversed too, though 3ds archives
// are little-endian.
bool GmdIsBigEndian(const ToolSettings& tool) {
    // Every platform other than pc, 3ds included, gives big-endian fields.
    return tool.platform != kPlatformPc;
}

// Feeds the text file to the parser in pieces, so that it is never held whole; false when it
// cannot be read (said here, unless it is missing). opened learns the file's size first. A text
// saved as UTF-16 with its byte-order mark is fed as UTF-8, piece by piece; one saved as UTF-16
// without it is refused.
bool FeedTextFile(const std::string& path, GmdTextParser& parser,
                  const std::function<void(std::uint64_t)>& opened) {
    InputFile file;
    if (!OpenOrSayWhy(file, path)) return false;
    // The size is reported before any byte is read, so the caller can make room for the whole
    // table at once.
    opened(file.Size());
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    std::optional<Utf16ToUtf8> utf16;
    std::string utf8;
    // Pieces are at most 64 KiB. A 150000-byte file is read as 65536, 65536 and 18928 bytes.
    for (std::uint64_t at = 0; at < file.Size();) {
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, file.Size() - at));
        const std::span<std::uint8_t> piece(buffer.get(), size);
        if (!file.ReadAt(at, piece)) {
            LogMessage("Error: Couldn't read %s: The file shrank while it was read\n", path.c_str());
            return false;
        }
        // The byte-order mark is looked for only in the first piece. Unmarked UTF-16 is refused
        // before the encoding is chosen. UTF-8, marked or not, is fed as it stands.
        if (at == 0) {
            if (UnmarkedUtf16Encoding(piece)) {
                LogUnmarkedUtf16(path);
                return false;
            }
            const TextEncoding encoding = EncodingByMark(piece);
            if (encoding != TextEncoding::kUtf8) utf16.emplace(encoding == TextEncoding::kUtf16BigEndian);
        }
        if (!utf16) {
            parser.Feed(std::string_view(reinterpret_cast<const char*>(buffer.get()), size));
        } else {
            utf8.clear();
            // A conversion fault stops the feeding. The result then rests on the Finish check
            // after the loop.
            if (!utf16->Convert(piece, utf8)) break;
            parser.Feed(utf8);
        }
        at += size;
    }
    if (utf16 && !utf16->Finish()) {
        LogNotWellFormedUtf16(path, utf16->Fault());
        return false;
    }
    return true;
}

void LogWarning(const GmdTextWarning& warning, const std::string& name) {
    // Warnings never stop the conversion. The number is shown with four digits, so VAR7 appears as
    // VAR0007.
    switch (warning.kind) {
        case GmdTextWarning::Kind::kNameWithLineBreak:
            LogMessage(
                "Warning: The name of VAR%04u in %s holds a line break; a GMD rebuilt from its text "
                "will end the name there.\n",
                static_cast<unsigned>(warning.number), name.c_str());
            break;
        case GmdTextWarning::Kind::kTextWithTextLine:
            LogMessage(
                "Warning: TEXT%04u of %s holds a line that reads as the start of a new text; a GMD "
                "rebuilt from its text will split it there.\n",
                static_cast<unsigned>(warning.number), name.c_str());
            break;
    }
}

// The rebuilt table in memory whose first touch is cheap (see platform::allocate_large): the texts
// are gathered as they are read, in room for all of them, and the header and the variables, known
// only at the end, are put before them in place.
class TableBytes {
  public:
    TableBytes() = default;
    TableBytes(const TableBytes&) = delete;
    TableBytes& operator=(const TableBytes&) = delete;
    ~TableBytes() { platform::free_large(data_, capacity_); }

    // Capacity only grows, and the bytes already held are copied over. A failed allocation throws
    // std::bad_alloc, which ConvertTextToGmd catches.
    void Reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        auto* larger = static_cast<std::uint8_t*>(platform::allocate_large(capacity));
        if (larger == nullptr) throw std::bad_alloc();
        if (size_ != 0) std::memcpy(larger, data_, size_);
        platform::free_large(data_, capacity_);
        data_ = larger;
        capacity_ = capacity;
    }
    void Append(std::string_view bytes) {
        if (bytes.empty()) return;
        Grow(bytes.size());
        std::memcpy(data_ + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    // The held texts are moved up by the size of both heads, and first and second are placed in
    // front of them. For example, 20 text bytes with a 16-byte header and 8 bytes of variables end
    // up at offset 24.
    void Prepend(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
        const std::size_t head = first.size() + second.size();
        Grow(head);
        if (size_ != 0) std::memmove(data_ + head, data_, size_);
        if (!first.empty()) std::memcpy(data_, first.data(), first.size());
        if (!second.empty()) std::memcpy(data_ + first.size(), second.data(), second.size());
        size_ += head;
    }
    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }

  private:
    void Grow(std::size_t more) {
        // Takes whichever is larger: the exact room needed or double the capacity. Appending 5
        // bytes to an empty table reserves 5; appending 10 to a full 100-byte table reserves 200.
        // Since size_ never exceeds capacity_, the subtraction cannot wrap.
        if (more > capacity_ - size_) Reserve(std::max(size_ + more, 2 * capacity_));
    }

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace

std::vector<std::string> GmdSideFiles(const std::string& folder, const std::string& name) {
    // The text is the only side file, so callers take element 0.
    return {JoinToolPath(folder, name + ".txt")};
}

bool ConvertGmdToText(const std::string& name, const std::string& folder, std::span<const std::uint8_t> data,
                      const ToolSettings& tool) {
    const bool big_endian = GmdIsBigEndian(tool);
    // The table is checked before the side file is created, so a table that is not GMD, has an
    // unsupported version or is damaged leaves no text behind.
    const GmdTextResult result = CheckGmdTable(data, big_endian, tool.simpleGmd);
    switch (result.status) {
        case GmdTextStatus::kNotGmd:
            LogMessage("%s is not a valid GMD file. Skipping text conversion.\n", name.c_str());
            return false;
        case GmdTextStatus::kUnsupportedVersion:
            LogMessage("%s has an unsupported version number of %i. Skipping text conversion.\n",
                       name.c_str(), static_cast<int>(result.version));
            return false;
        case GmdTextStatus::kDamaged:
            LogMessage("Error: GMD %s is damaged: %s. Skipping text conversion.\n", name.c_str(),
                       result.damage.c_str());
            return false;
        case GmdTextStatus::kBadLanguage:
        case GmdTextStatus::kWritten:
            break;
    }
    const std::string path = GmdSideFiles(folder, name)[0];
    CreateFoldersOfPath(path);
    const bool written = WriteSideFileWith(path, OpenFailureWords::kCouldNot, [&](OutputFile& file) {
        bool ok = true;
        // ok latches false. Because of the && short-circuit, after the first failed write no
        // further piece is written.
        GmdTextStream out([&](std::string_view piece) { ok = ok && file.Write(piece); });
        WriteGmdText(data, big_endian, tool.simpleGmd, out);
        out.Flush();
        return ok ? WriteStep::kDone : WriteStep::kWriteFailed;
    });
    if (!written) return false;
    if (result.status == GmdTextStatus::kBadLanguage) {
        // The text stays as far as it was written: it ends after "LANGUAGE=".
        LogMessage("Invalid language value found in GMD. Text file conversion for %s failed.\n",
                   name.c_str());
        return false;
    }
    // Warnings are logged only once the text was written and the language was valid.
    for (const GmdTextWarning& warning : result.warnings) LogWarning(warning, name);
    ReportWritten(path, "Wrote %s\n");
    return true;
}

namespace {

// Logs why a parsed text gives no table; true when it gives one.
bool TextGivesTable(const GmdParseResult& table, const std::string& text_path) {
    switch (table.status) {
        case GmdParseStatus::kUnsupportedVersion:
            LogMessage("Skipped conversion of %s because it's an unsupported version of GMD.\n",
                       text_path.c_str());
            return false;
        case GmdParseStatus::kNoVersion:
            // Without its VERSION line every text would run into the first one of a version 0 table.
            LogMessage(
                "Error: %s has no VERSION line (a text written with -simplegmd can't be turned back into a "
                "GMD). Skipped conversion.\n",
                text_path.c_str());
            return false;
        case GmdParseStatus::kNoLanguage:
            LogMessage(
                "Error: %s has no LANGUAGE line, so the table's language is not known. Skipped "
                "conversion.\n",
                text_path.c_str());
            return false;
        case GmdParseStatus::kUnreadLine:
            LogMessage(
                "Error: Line %llu of %s (\"%s\") is no line of a GMD text: it would be lost. Skipped "
                "conversion.\n",
                static_cast<unsigned long long>(table.unreadLineNumber), text_path.c_str(),
                table.unreadLine.c_str());
            return false;
        case GmdParseStatus::kRefusedLine:
            LogMessage("Error: Line %llu of %s (\"%s\"): %s. Skipped conversion.\n",
                       static_cast<unsigned long long>(table.unreadLineNumber), text_path.c_str(),
                       table.unreadLine.c_str(), table.refusal.c_str());
            return false;
        case GmdParseStatus::kBuilt:
            break;
    }
    return true;
}

}  // namespace

bool ConvertTextToGmd(const std::string& base, const std::string& path, const ToolSettings& tool) {
    const std::string text_path = base + ".txt";
    const bool big_endian = GmdIsBigEndian(tool);
    // The try covers std::bad_alloc from TableBytes and from the parser.
    try {
        // A table takes hardly more than its text: room for that is made at once.
        TableBytes table;
        GmdTextStream stream([&table](std::string_view piece) { table.Append(piece); });
        GmdTextParser parser(big_endian, stream);
        const auto reserve = [&table](std::uint64_t text_size) {
            // Tables of half the address space or more get no early room, so adding the header and
            // pair sizes cannot overflow. They then grow by doubling.
            if (text_size < (std::numeric_limits<std::size_t>::max)() / 2) {
                table.Reserve(static_cast<std::size_t>(text_size) + kGmdHeaderSize + kGmdPairSize);
            }
        };
        if (!FeedTextFile(text_path, parser, reserve)) return false;
        const GmdParseResult parsed = parser.Finish();
        // Flush moves the parser's last buffered texts into the table. It must come before Prepend
        // so that the texts are complete behind the header.
        stream.Flush();
        // Defaulting to English is logged as an error, but the conversion goes on.
        if (parsed.languageDefaulted) {
            LogMessage("Error: Could not determine language from %s. Defaulting to English.\n",
                       text_path.c_str());
        }
        if (!TextGivesTable(parsed, text_path)) return false;
        // The header and variables are known only once the whole text has been parsed, so they are
        // put in front of the texts at this point.
        table.Prepend(parsed.header, parsed.variables);
        // The table is read back before the output file is opened, so a table that fails the check
        // never replaces what is at path.
        if (const auto fault = GmdReadBackFault(table.Bytes(), big_endian)) {
            LogNotReadBack(path, *fault, "GMD");
            return false;
        }
        if (!WriteWholeFile(path, table.Bytes(), OpenFailureWords::kCouldNot)) return false;
    } catch (const std::bad_alloc&) {
        LogMessage("Error: Not enough memory to read %s.\n", text_path.c_str());
        return false;
    }
    ReportWritten(path, "Recreated %s from text file.\n");
    return true;
}
