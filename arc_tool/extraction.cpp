#include "arc_tool/extraction.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "arc_tool/archive_key.h"
#include "arc_tool/blowfish.h"
#include "arc_tool/byte_order.h"
#include "arc_tool/converter_dispatch.h"
#include "arc_tool/extension_tables.h"
#include "arc_tool/extraction_folders.h"
#include "arc_tool/file_io.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "arc_tool/log_file_use.h"
#include "arc_tool/older_side_files.h"
#include "arc_tool/run_files.h"
#include "arc_tool/stage_rename.h"
#include "arc_tool/text_bytes.h"
#include "arc_tool/tool_settings.h"
#include "arc_tool/write_run.h"
#include "arc_tool/xmem/xmem_codec.h"
#include "arc_tool/xmem_wrappers.h"
#include "arc_tool/zlib_codec.h"

namespace {

// The most bytes the stored bytes can decode to: deflate cannot expand data by more than 1032
// to 1, and an xmem stream's frame heads state its size. No larger buffer is made for an entry,
// whatever realSize claims.
std::uint64_t MaxDecodedSize(std::span<const std::uint8_t> stored, int compression_type) {
    if (compression_type == kCompressionXmem) return xmem::max_decoded_size(stored.data(), stored.size());
    return std::uint64_t{stored.size()} * 1032 + 1024;
}

// A buffer for one entry's bytes, or none when the memory is not there.
std::unique_ptr<std::uint8_t[]> TryAllocate(std::size_t size) {
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]);
}

// Control characters would split the lines of the file-order text and reach the console.
bool HasControlCharacter(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// The name with each control character shown as "<XX>" (its hex code; "<" and ">" cannot stand
// in a file name).
std::string EscapedName(std::string_view name) {
    std::string shown;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "<%02X>", byte);
            shown += code;
        } else {
            shown += c;
        }
    }
    return shown;
}

struct ArchiveReading {
    InputFile archive;
    bool sfhPrefix = false;
    std::uint64_t tableOffset = 0;
    std::uint16_t entryCount = 0;
    std::uint32_t entryTableSize = 0;
    std::vector<ArcEntry> entries;
    std::vector<bool> skipped;  // names that would leave the extraction folder or hold control codes
    std::optional<OutputFile> fileOrder;
    std::string fileOrderPath;
    bool fileOrderWritten = false;
};

bool ReadArcHeader(ArchiveReading& reading) {
    ToolSettings& tool = Tool();
    std::uint8_t magic[4];
    if (!reading.archive.ReadAt(0, magic)) {
        LogMessage("Error: Couldn't detect this as valid ARC file.\n");
        return false;
    }
    std::uint64_t header = 0;
    if (IsSfhPrefix(std::span<const std::uint8_t, 4>(magic))) {
        LogMessage("SFH header detected. These files are not correctly supported.\n");
        header = kSfhPrefixSize;
        reading.sfhPrefix = true;
        if (!reading.archive.ReadAt(header, magic)) {
            LogMessage("Error: Couldn't detect this as valid ARC file.\n");
            return false;
        }
    }
    const ArcMagic kind = ClassifyArcMagic(std::span<const std::uint8_t, 4>(magic));
    if (!kind.recognised) {
        LogMessage("Error: Couldn't detect this as valid ARC file.\n");
        return false;
    }
    if (kind.order == ArcByteOrder::little) {
        if (tool.platform == kPlatformPc || tool.platform == kPlatform3ds) {
            LogMessage("Little endian ARC detected.\n");
        } else {
            LogMessage(
                "Xbox or ps3, but this is a PC or 3DS ARC. Assuming it's PC. Errors will occur if this is a "
                "3DS ARC.\n");
            tool.platform = kPlatformPc;
            tool.compressionType = kCompressionZlib;
        }
    } else {
        if (tool.platform == kPlatformXbox || tool.platform == kPlatformPs3) {
            LogMessage("Big endian ARC detected.\n");
        } else {
            LogMessage(
                "PC or 3DS platform was defined, but this is a console ARC. Assuming it's xbox. Errors will "
                "occur if this is a PS3 ARC.\n");
            tool.platform = kPlatformXbox;
            tool.compressionType = kCompressionXmem;
        }
    }
    if (kind.enciphered) tool.encrypt = true;

    const std::size_t header_size = ArcHeaderSize(tool.platform);
    std::uint8_t fields[kArcHeaderSize3ds];
    if (!reading.archive.ReadAt(header, std::span<std::uint8_t>(fields, header_size))) {
        LogMessage("Error: The header of %s is cut short.\n", tool.archiveName.c_str());
        return false;
    }
    reading.entryCount = byte_order::Load16(fields + 6, IsBigEndianPlatform(tool.platform));
    reading.entryTableSize = static_cast<std::uint32_t>(kArcEntrySize) * reading.entryCount;
    reading.tableOffset = header + header_size;
    return true;
}

bool ReadArcEntryTable(ArchiveReading& reading) {
    ToolSettings& tool = Tool();
    std::vector<std::uint8_t> table(reading.entryTableSize);
    if (!reading.archive.ReadAt(reading.tableOffset, table)) return false;
    if (tool.encrypt) {
        if (!tool.alwaysCompress || !tool.compressionOn) {
            LogMessage("Forcing always compression on since encryption is on.\n");
        }
        tool.alwaysCompress = true;
        tool.compressionOn = true;
        BlowfishDecipherBlocks(table);
    }

    const bool big_endian = IsBigEndianPlatform(tool.platform);
    const int to_read = std::min<int>(reading.entryCount, kMaxArcEntries);
    reading.entries.reserve(static_cast<std::size_t>(to_read));
    std::string lines;
    for (int i = 0; i < to_read; ++i) {
        const auto record = std::span<const std::uint8_t, kArcEntrySize>(
            table.data() + kArcEntrySize * static_cast<std::size_t>(i), kArcEntrySize);
        ArcEntry entry = DecodeArcEntry(record, big_endian);
        if (tool.renameStage && IsStageRenamingExtension(EntryExtText(entry), entry.Path)) {
            RenameStageInName(entry.Path);
        }
        bool skip = false;
        if (tool.mode != kModeList && HasControlCharacter(entry.Path)) {
            LogMessage("Error: Entry name %s holds a control character. Skipping it.\n",
                       EscapedName(entry.Path).c_str());
            skip = true;
        } else if (tool.mode != kModeList && !IsSafeEntryName(entry.Path)) {
            LogMessage("Error: Entry name %s points outside the extraction folder. Skipping it.\n",
                       entry.Path.c_str());
            skip = true;
        }
        if (!skip && reading.fileOrder) {
            lines += entry.Path;
            lines += '.';
            lines += EntryExtText(entry);
            lines += "\r\n";
        }
        reading.entries.push_back(std::move(entry));
        reading.skipped.push_back(skip);
    }
    if (reading.entryCount > kMaxArcEntries)
        LogMessage("Error: Entry limit of %i reached!\n", kMaxArcEntries);
    if (reading.fileOrder) reading.fileOrderWritten = reading.fileOrder->Write(lines);
    return true;
}

void LogOutOfMemory(const std::string& path, std::uint32_t size) {
    LogMessage("Error: Not enough memory to extract %s (%u bytes). Skipping it.\n", path.c_str(),
               static_cast<unsigned>(size));
}

struct Decoded {
    std::span<const std::uint8_t> data;
    bool failed = false;
    bool outOfMemory = false;
};

// Decompresses one entry's stored bytes into output, a buffer made for this entry; on failure
// logs the message and hands back what was produced (nothing when the buffer cannot be made).
Decoded DecodeEntry(const ArcEntry& entry, std::span<const std::uint8_t> stored,
                    std::unique_ptr<std::uint8_t[]>& output, const std::string& path,
                    std::uint64_t position) {
    const int type = Tool().compressionType;
    const auto capacity =
        static_cast<std::size_t>(std::min<std::uint64_t>(entry.realSize, MaxDecodedSize(stored, type)));
    output = TryAllocate(capacity);
    if (!output) {
        LogOutOfMemory(path, static_cast<std::uint32_t>(capacity));
        return {{}, true, true};
    }
    const std::span<std::uint8_t> out(output.get(), capacity);
    const int offset_value = static_cast<int>(position);
    if (type == kCompressionXmem) {
        const std::int64_t produced = DecompressXmem(stored, out);
        if (produced < 0 || produced != entry.realSize) {
            LogMessage("Error: Failed to uncompress %s. Offset: %i\n", path.c_str(), offset_value);
            return {out.first(static_cast<std::size_t>(std::max<std::int64_t>(produced, 0))), true};
        }
        return {out, false};
    }
    std::size_t produced = 0;
    int result = DecompressZlib(stored, out, produced);
    // A stream that ends before realSize bytes leaves the file short: damaged data.
    if (result == 0 && produced != entry.realSize) result = -3;
    if (result != 0) {
        if (const char* name = ZlibErrorName(result)) {
            LogMessage("Error: Failed to uncompress %s. %s. Offset: %i\n", path.c_str(), name, offset_value);
        } else {
            LogMessage("Error: Failed to uncompress %s. Offset: %i\n", path.c_str(), offset_value);
        }
        return {out.first(produced), true};
    }
    return {out, false};
}

struct ExtractCounts {
    int extracted = 0;
    int compressed = 0;
    int copied = 0;
    WrittenFiles written;  // an entry written over an earlier one of the same name is told
    // The entries written since the files were last put in place, each by its path with whether
    // it was compressed, counted once its file is in place: a later entry of the same name stands
    // for the earlier one, and one whose file could not be put in place is not counted.
    std::unordered_map<std::string, bool> waiting;
    // The entries' files put in place by this run.
    std::unordered_set<std::string> placed;

    void Count(const std::string& path, bool was_compressed) {
        ++extracted;
        ++(was_compressed ? compressed : copied);
        placed.insert(path);
    }
    void PutInPlace(WriteRun& run) {
        for (const std::string& path : run.Commit().placed) {
            const auto entry = waiting.find(path);
            if (entry == waiting.end()) continue;
            Count(path, entry->second);
            waiting.erase(entry);
        }
        waiting.clear();
    }
};

// The file an entry is extracted to, with its extension text.
std::string EntryFilePath(const std::string& folder, const ArcEntry& entry, const std::string& ext) {
    std::string path = folder + "\\" + entry.Path;
    if (!ext.empty()) path += "." + ext;
    return path;
}

// Reads, decodes and writes one entry: its file and its converter's side files are one unit of
// the run. Its buffers live only for this call.
void ExtractEntry(ArchiveReading& reading, const ArcEntry& entry, const std::string& folder,
                  ExtractCounts& counts, WriteRun& run, OlderSideFiles& older) {
    const ToolSettings& tool = Tool();
    const std::uint64_t position = std::uint64_t{entry.offset} + (reading.sfhPrefix ? kSfhPrefixSize : 0);
    const std::string ext = EntryExtText(entry);
    std::string path = EntryFilePath(folder, entry, ext);
    if (path.size() > kMaxPathLength) {
        LogMessage("Error: Path %s is longer than %i characters. Skipping it.\n", path.c_str(),
                   static_cast<int>(kMaxPathLength));
        return;
    }
    // The claimed size is checked against the archive before anything is made for it.
    if (position > reading.archive.Size() || reading.archive.Size() - position < entry.compressedSize) {
        LogMessage("Error: Data of %s lies outside the archive. Offset: %i\n", path.c_str(),
                   static_cast<int>(position));
        return;
    }
    if (const RunFileMatch own = FindRunFile(path)) {
        if (own.role == RunFileRole::kArchive) {
            LogMessage("Error: Entry %s would be written over the archive being read. Skipping it.\n",
                       path.c_str());
        } else {
            LogRunFileRefused(path, own);
        }
        return;
    }

    GiveWayToOwnFiles({path});
    CreateFoldersOfPath(path);
    WriteRun::Unit unit(run, path);
    OutputFile file(path);
    if (!file.Open()) {
        // Only this entry is lost: the next ones have names of their own.
        LogMessage("Error: Couldn't open %s for writing.\n", path.c_str());
        return;
    }
    std::unique_ptr<std::uint8_t[]> stored_bytes = TryAllocate(entry.compressedSize);
    if (!stored_bytes) {
        LogOutOfMemory(path, entry.compressedSize);
        return;
    }
    const std::span<std::uint8_t> stored(stored_bytes.get(), entry.compressedSize);
    if (!reading.archive.ReadAt(position, stored)) {
        LogMessage("Error: Data of %s lies outside the archive. Offset: %i\n", path.c_str(),
                   static_cast<int>(position));
        return;
    }
    if (tool.encrypt) {
        if (entry.compressedSize % 8 != 0) {
            LogMessage("Warning: Compressed size for %s isn't divisible by 8.\n", path.c_str());
        }
        BlowfishDecipherBlocks(stored);
    }
    Decoded decoded{stored, false};
    std::unique_ptr<std::uint8_t[]> output;
    const bool was_compressed = tool.alwaysCompress || entry.compressedSize != entry.realSize;
    if (was_compressed) {
        decoded = DecodeEntry(entry, stored, output, path, position);
        if (decoded.outOfMemory) return;
        // The stored bytes are not needed any more; a converter may need the room.
        stored_bytes.reset();
    }
    // A copy that could not be decoded whole never takes the place of one an earlier entry of
    // the same name wrote: only an entry alone gets its decoded bytes written.
    if (decoded.failed) {
        if (const std::optional<std::string> earlier = counts.written.Find(path)) {
            LogMessage("Error: Entry %s is not written over %s, which an earlier entry wrote, as it could not be "
                       "decompressed.\n",
                       path.c_str(), earlier->c_str());
            return;
        }
    }
    ConverterRun conversion = ConverterRun::kNotRun;
    if (!decoded.failed) conversion = RunExtractionConverters(decoded.data, entry, folder, ext, path);
    if (!file.Write(decoded.data) || !file.Finish()) {
        LogMessage("Error: Couldn't write %s: %s\n", path.c_str(), file.Error().c_str());
        return;
    }
    // A side file that could not be written keeps the entry out too (the run has told why).
    if (!unit.Complete()) return;
    if (const auto earlier = counts.written.Add(path)) {
        LogMessage("Warning: Entry %s is written over %s, which an earlier entry wrote.\n", path.c_str(),
                   earlier->c_str());
    }
    if (!decoded.failed)
        ReportWritten(path, was_compressed ? "Wrote %s (uncompressed)\n" : "Wrote %s (copied)\n");
    older.Note(path, OtherPackingRebuilds(decoded.data, entry.Path, folder, ext, conversion));
    if (file.Unchanged()) {
        counts.Count(path, was_compressed);  // the file holds these bytes already
    } else {
        counts.waiting[path] = was_compressed;
    }
}

// The entries named in the file-order text that have no file at their name after the run: not
// written by this run, nor left by an earlier one.
std::vector<std::string> EntriesWithoutFile(const ArchiveReading& reading, const std::string& folder,
                                            const ExtractCounts& counts) {
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < reading.entries.size(); ++i) {
        if (reading.skipped[i]) continue;
        const ArcEntry& entry = reading.entries[i];
        std::string path = EntryFilePath(folder, entry, EntryExtText(entry));
        if (!counts.placed.contains(path) && RegularFileSize(path) < 0) missing.push_back(std::move(path));
    }
    return missing;
}

// Puts the file-order text in place once every entry it names has its file: packing leaves out
// a listed file that is not there, so a text that names a missing entry would make a smaller
// archive without a word. Otherwise the earlier text (or none) stays.
void PutFileOrderInPlace(ArchiveReading& reading, const std::string& folder, const ExtractCounts& counts,
                         WriteRun& run) {
    const std::vector<std::string> missing = EntriesWithoutFile(reading, folder, counts);
    if (!missing.empty()) {
        for (const std::string& path : missing) {
            LogMessage("Error: %s has no file: packing %s would leave that entry out.\n", path.c_str(),
                       folder.c_str());
        }
        LogMessage(
            "Error: The file order was not written to %s, as it would name entries that have no file.\n",
            reading.fileOrderPath.c_str());
        reading.fileOrder.reset();
        return;
    }
    if (!reading.fileOrderWritten || !reading.fileOrder->Finish()) {
        LogMessage("Error: Couldn't write %s: %s\n", reading.fileOrderPath.c_str(),
                   reading.fileOrder->Error().c_str());
        return;
    }
    if (!run.Commit().failed.empty()) return;  // the run has told why
    LogMessage("Wrote file order to %s.\n", reading.fileOrderPath.c_str());
}

// Lists the folders the extraction writes into before anything is written there, and removes
// what stopped runs left in them (see ExtractionFolders).
void SurveyFolders(const ArchiveReading& reading, const std::string& folder, ExtractionFolders& folders) {
    for (std::size_t i = 0; i < reading.entries.size(); ++i) {
        if (reading.skipped[i]) continue;
        const std::string path = EntryFilePath(folder, reading.entries[i], EntryExtText(reading.entries[i]));
        if (path.size() <= kMaxPathLength) folders.Add(path, i);
    }
    if (reading.fileOrder) folders.Add(reading.fileOrderPath, ExtractionFolders::kNoEntry);
    folders.ListAndTidy([&](std::size_t i) {
        const ArcEntry& entry = reading.entries[i];
        const std::string ext = EntryExtText(entry);
        std::vector<std::string> files = AnyConverterSideFiles(folder, entry.Path, ext);
        files.push_back(EntryFilePath(folder, entry, ext));
        return files;
    });
}

void ExtractArcEntries(ArchiveReading& reading) {
    ToolSettings& tool = Tool();
    std::string folder = GetExtractFolder();
    if (tool.renameStage) RenameStageNumber(folder, 0);

    ExtractionFolders folders;
    SurveyFolders(reading, folder, folders);
    OlderSideFiles older(folders);
    ExtractCounts counts;
    WriteRun run(WriteRun::StaleSideFiles::kRemove);
    for (std::size_t i = 0; i < reading.entries.size(); ++i) {
        if (reading.skipped[i]) continue;
        try {
            ExtractEntry(reading, reading.entries[i], folder, counts, run, older);
        } catch (const std::bad_alloc&) {
            // Memory ran out below the entry's own buffers (a converter, a path): this entry is
            // lost, the next may fit.
            LogMessage("Error: Not enough memory to extract %s. Skipping it.\n",
                       reading.entries[i].Path.c_str());
        }
        if (run.Full()) counts.PutInPlace(run);
    }
    counts.PutInPlace(run);
    older.Report(counts.placed, run);
    LogMessage("Process complete.\n");
    LogMessage("Extracted %i files. %i were compressed and %i uncompressed.\n", counts.extracted,
               counts.compressed, counts.copied);
    if (reading.entries.size() == static_cast<std::size_t>(kMaxArcEntries)) {
        LogMessage("Entry limit #%i reached. There's probably unextracted files from the archive.\n",
                   kMaxArcEntries);
    }
    // The file-order text, made only when extracting, is put in place and reported last.
    if (reading.fileOrder) PutFileOrderInPlace(reading, folder, counts, run);
}

void WriteVerboseListing(const ArchiveReading& reading) {
    const std::string path = Tool().archiveName + ".verbose.txt";
    OutputFile listing(path);
    if (!listing.Open()) {
        if (!listing.Refused()) LogMessage("Error: Couldn't open %s for writing.", path.c_str());
        return;
    }
    std::string text;
    char line[400];
    auto signed_value = [](std::uint32_t value) {
        return static_cast<int>(static_cast<std::int32_t>(value));
    };
    for (const ArcEntry& entry : reading.entries) {
        const std::string ext = EntryExtText(entry);
        text += "Path=" + entry.Path + "\r\n";
        std::snprintf(
            line, sizeof line,
            "  filenameHash=%i\r\n  correctExt=%s\r\n  compressedSize=%i\r\n  offset=%i\r\n  flags=%i\r\n"
            "  realSize=%i\r\n  unknownFlag=%i\r\n",
            signed_value(entry.filenameHash), ext.c_str(), signed_value(entry.compressedSize),
            signed_value(entry.offset), signed_value(entry.flags), signed_value(entry.realSize),
            signed_value(entry.unknownFlag));
        text += line;
    }
    if (!listing.Write(text) || !listing.Finish()) {
        LogMessage("Error: Couldn't write %s: %s\n", path.c_str(), listing.Error().c_str());
        return;
    }
    LogMessage("Wrote %s.\n", path.c_str());
}

}  // namespace

std::string EntryExtText(const ArcEntry& entry) {
    std::uint8_t bytes[4];
    byte_order::StoreBe32(bytes, entry.filenameHash);
    std::string text = U32ToHexText(false, bytes);
    if (Tool().extCorrection) text = HashTextToExt(text);
    return text;
}

std::string GetExtractFolder() {
    const std::string& name = Tool().archiveName;
    const std::size_t separator = name.find_last_of("\\/");
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && separator != std::string::npos && dot < separator)
        dot = std::string::npos;
    if (Tool().extractToFolder) return dot == std::string::npos ? name : name.substr(0, dot);
    return separator == std::string::npos ? std::string(".") : name.substr(0, separator);
}

void ProcessArchive() {
    ToolSettings& tool = Tool();
    ClearRunFiles();
    ArchiveReading reading;
    if (!reading.archive.Open(tool.archiveName)) {
        if (reading.archive.OpenFailure() == InputFile::Failure::not_regular) {
            LogNotRegularFile(tool.archiveName);
        } else {
            LogMessage("Error: Couldn't open %s for reading.\n", tool.archiveName.c_str());
        }
        return;
    }
    if (!ReadArcHeader(reading)) return;
    if (reading.archive.Size() - reading.tableOffset < reading.entryTableSize) {
        LogMessage("Error: The entry table of %s is cut short: %i entries need %i bytes from offset %i.\n",
                   tool.archiveName.c_str(), reading.entryCount, static_cast<int>(reading.entryTableSize),
                   static_cast<int>(reading.tableOffset));
        return;
    }
    // Without the key nothing may be written, the file-order text included.
    if (tool.encrypt && !PrepareArchiveKey()) return;

    const bool write_file_order = tool.useFileOrderText && tool.mode != kModeList;
    std::string file_order_path = tool.fileOrderPath;
    // No file the run writes takes the place of the archive or of the file-order text.
    AddRunFile(tool.archiveName, RunFileRole::kArchive);
    if (write_file_order) {
        if (tool.renameStage) RenameStageNumber(file_order_path, 0);
        reading.fileOrder.emplace(file_order_path);
        reading.fileOrderPath = file_order_path;
        if (!reading.fileOrder->Open()) {
            // A name refused as one of the run's own files costs only that file.
            if (!reading.fileOrder->Refused()) {
                LogMessage("Error: Couldn't open %s for writing.\n", file_order_path.c_str());
                return;
            }
            reading.fileOrder.reset();
        } else {
            AddRunFile(file_order_path, RunFileRole::kFileOrder);
        }
    }
    if (!ReadArcEntryTable(reading)) return;

    if (tool.mode == kModeExtract) ExtractArcEntries(reading);
    if (tool.mode == kModeList) WriteVerboseListing(reading);
    reading.archive.Close();
}
