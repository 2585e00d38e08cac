#include "arc_tool/creation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "arc_tool/archive_key.h"
#include "arc_tool/archive_target.h"
#include "arc_tool/blowfish.h"
#include "arc_tool/converter_dispatch.h"
#include "arc_tool/converters/converter_files.h"
#include "arc_tool/extension_tables.h"
#include "arc_tool/file_io.h"
#include "arc_tool/file_list.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "arc_tool/run_files.h"
#include "arc_tool/text_bytes.h"
#include "arc_tool/tool_settings.h"
#include "arc_tool/write_run.h"
#include "arc_tool/xmem_wrappers.h"
#include "arc_tool/zlib_codec.h"
#include "platform/platform.h"

namespace {

bool IsSideFileExtension(std::string_view ext) {
    return EqualsIgnoreCase(ext, "tga") || EqualsIgnoreCase(ext, "txt") || EqualsIgnoreCase(ext, "dds") ||
           EqualsIgnoreCase(ext, "xml");
}

// The extension text of a listed file: the game table's hash text for its extension, else the
// extension itself.
std::string HashTextOfListed(const std::string& path) {
    std::string ext = ListedExtension(path);
    if (Tool().gameTable != kGameTableNone) ext = ExtToHashText(ext);
    return ext;
}

std::uint32_t ParseHashText(std::string_view text) {
    std::uint32_t hash = 0;
    for (std::size_t i = 0; i < 8; i += 2) hash = (hash << 8) | ParseHexByte(i, text);
    return hash;
}

// Leaves out, with a message, every listed file that cannot become an entry.
void ValidateListedFiles(FileList& list) {
    const std::string& folder = Tool().folderName;
    for (int slot_number : list.archiveOrder) {
        FileListSlot& slot = list.slots[static_cast<std::size_t>(slot_number)];
        if (!slot.active || slot.isDirectory) continue;
        const std::string path = folder + "\\" + slot.path;
        const std::string name = ListedPathWithoutExtension(slot.path);
        const char* problem = nullptr;
        if (path.size() > kMaxPathLength) {
            LogMessage("Error: Path %s is longer than %i characters. Skipping it.\n", path.c_str(),
                       static_cast<int>(kMaxPathLength));
        } else if (name.size() > kMaxEntryNameLength) {
            LogMessage("Error: Entry name %s is longer than %i characters. Skipping it.\n", name.c_str(),
                       static_cast<int>(kMaxEntryNameLength));
        } else if (!IsHashText(HashTextOfListed(slot.path))) {
            LogMessage(
                "Error: The extension of %s is neither a type hash nor in the extension table. Skipping "
                "it.\n",
                path.c_str());
        } else if (slot.size > kMaxRealSize) {
            LogMessage("Error: %s is larger than the %i bytes an entry can hold. Skipping it.\n",
                       path.c_str(), static_cast<int>(kMaxRealSize));
        } else {
            continue;
        }
        (void)problem;
        slot.active = false;
    }
}

void TryToConvertFiles(const FileList& list, std::array<int, kConvertedKinds>& counts) {
    counts.fill(0);
    // Each rebuilt file and its kind, since the files were last put in place: one that could not be
    // replaced keeps its old bytes and is not counted.
    std::vector<std::pair<std::string, int>> converted;
    const auto put_in_place = [&counts, &converted](WriteRun& run) {
        for (const std::string& failed : run.Commit().failed) {
            const auto file =
                std::find_if(converted.begin(), converted.end(),
                             [&failed](const auto& rebuilt) { return rebuilt.first == failed; });
            if (file == converted.end()) continue;
            --counts[static_cast<std::size_t>(file->second)];
            converted.erase(file);
        }
        converted.clear();
    };
    WriteRun run(WriteRun::StaleSideFiles::kKeep);
    const std::string& folder = Tool().folderName;
    for (int slot_number : list.archiveOrder) {
        const FileListSlot& slot = list.slots[static_cast<std::size_t>(slot_number)];
        if (!slot.active || slot.isDirectory) continue;
        const std::string ext = ListedExtension(slot.path);
        const std::string base = folder + "\\" + ListedPathWithoutExtension(slot.path);
        const std::string path = folder + "\\" + slot.path;
        std::array<std::uint8_t, 4> magic{};
        // A file that is rebuilt whenever its side files are there is read whole once: its magic,
        // and the bytes that the rebuilt file is compared with. One that cannot be held whole
        // needs no word: it is opened for its magic below, and compared piece by piece.
        std::optional<FileBytes> whole;
        if (BeforePackingRebuildsByExtension(ext)) whole = ReadFileBytesToCompare(path);
        if (whole) {
            std::copy_n(whole->Bytes().begin(), std::min<std::size_t>(whole->Size(), magic.size()),
                        magic.begin());
            run.KnowBytes(path, whole->Bytes());
        } else {
            InputFile file;
            if (!file.Open(path)) {
                LogMessage("Warning: Could not open %s for reading during TryToConvertFiles()\n",
                           path.c_str());
                continue;
            }
            if (file.Size() >= 4) file.ReadAt(0, magic);
            file.Close();
        }
        const int kind = RunBeforePackingConverters(base, path, ext, magic);
        run.ForgetKnownBytes();
        // Let go before the files may be put in place: on Windows a mapped file cannot be replaced.
        whole.reset();
        if (kind >= 0 && kind < kConvertedKinds) {
            ++counts[static_cast<std::size_t>(kind)];
            converted.emplace_back(path, kind);
        }
        if (run.Full()) put_in_place(run);
    }
    // The rebuilt files are all in place before the packing reads them.
    put_in_place(run);
}

void LogConvertedCounts(const std::array<int, kConvertedKinds>& counts) {
    if (counts[kConvertedTex] != 0) {
        LogMessage(Tool().platform == kPlatformXbox ? "%i TEX files updated with converted TGA image data.\n"
                                                    : "%i TEX files updated with DDS image data.\n",
                   counts[kConvertedTex]);
    }
    if (counts[kConvertedGmd] != 0)
        LogMessage("%i GMD files recreated from text files.\n", counts[kConvertedGmd]);
    if (counts[kConvertedXfs] != 0) {
        LogMessage("%i XFS files recreated from text/xml files.\n", counts[kConvertedXfs]);
    }
    if (counts[kConvertedLot] != 0)
        LogMessage("%i LOT files recreated from text files.\n", counts[kConvertedLot]);
    if (counts[kConvertedMod] != 0) {
        LogMessage("%i MOD files updated with info from text files.\n", counts[kConvertedMod]);
    }
}

// Tells why the file-order text cannot be read; one that is missing or cannot be opened gets the
// open-failure line.
void LogFileOrderTextFailure(const std::string& path, platform::WholeFile::Failure failure) {
    if (failure == platform::WholeFile::Failure::not_regular ||
        failure == platform::WholeFile::Failure::no_memory) {
        LogUnreadableFile(path, failure, std::string());
    } else {
        LogMessage("Error: Couldn't open %s for reading.\n", path.c_str());
    }
}

// The archive being written; removed again when creation stops half-way, so that no broken
// archive is left for anyone to take for a finished one.
// The new archive is written beside an archive of the same name and replaces it only once it
// is complete, so that a failed run leaves the old archive as it was. A symbolic link at the
// archive's name (into the game's folder, say) stays: the file it points to is replaced.
class ArchiveOutput {
  public:
    explicit ArchiveOutput(const std::string& path) : file_(platform::link_destination(FsPath(path))) {}
    bool Open() { return file_.open(); }
    bool Write(std::span<const std::uint8_t> bytes) { return file_.write(bytes.data(), bytes.size()); }
    bool WriteAtStart(std::span<const std::uint8_t> bytes) {
        return file_.write_at(0, bytes.data(), bytes.size());
    }
    bool Finish() { return file_.commit(); }
    const std::string& Error() const { return file_.error(); }

  private:
    platform::FileReplacement file_;
};

struct PackCounts {
    int compressed = 0;
    int copied = 0;
};

// Room after the compressed bytes for the 4 zero bytes of equal sizes and the padding of
// encryption to a multiple of 8.
constexpr std::size_t kStoredTailRoom = 16;

// The compression output buffer: for zlib sized for each file, for xmem made once and made
// larger only for a file whose stream may not fit. The old buffer goes before a new one is made.
class CompressBuffer {
  public:
    std::span<std::uint8_t> For(std::size_t file_size) {
        const ToolSettings& tool = Tool();
        const std::size_t capacity = tool.compressionType == kCompressionXmem
                                         ? XmemBufferSize(file_size)
                                         : ZlibBufferSize(static_cast<std::uint32_t>(file_size));
        if (tool.compressionType == kCompressionZlib || capacity > capacity_) {
            bytes_.reset();
            bytes_.reset(new std::uint8_t[capacity + kStoredTailRoom]);
            capacity_ = capacity;
        }
        return {bytes_.get(), capacity_};
    }
    std::span<std::uint8_t> WithTail(std::size_t length) { return {bytes_.get(), length + kStoredTailRoom}; }
    void Release() {
        bytes_.reset();
        capacity_ = 0;
    }

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
};

// Compresses one file's bytes when that pays (or always) and hands back the bytes to store: the
// file's own bytes, or the compressed ones in buffer. Nothing when creation has to stop.
std::optional<std::span<const std::uint8_t>> PrepareStoredBytes(std::span<const std::uint8_t> data,
                                                                const std::string& path,
                                                                CompressBuffer& buffer, PackCounts& counts) {
    const ToolSettings& tool = Tool();
    std::int64_t length = -1;
    if (tool.compressionOn) {
        if (tool.compressionType != kCompressionXmem && tool.compressionType != kCompressionZlib) {
            LogMessage("Error: No compression type defined!\n");
            return std::nullopt;
        }
        // Without the memory to compress it, a file is stored as it is, and that is told.
        bool no_memory = false;
        std::span<std::uint8_t> output;
        try {
            output = buffer.For(data.size());
        } catch (const std::bad_alloc&) {
            no_memory = true;
        }
        if (!no_memory) {
            if (data.size() > output.size()) {
                LogMessage(
                    "Warning: Filesize for %s is larger than buffer of %i. This might cause corrupt data or a "
                    "crash.\n",
                    path.c_str(), static_cast<int>(output.size()));
            }
            if (tool.compressionType == kCompressionXmem) {
                length = CompressXmem(data, output);
            } else {
                std::size_t out_size = 0;
                const int result = CompressZlib(data, output, out_size);
                if (result == 0) length = static_cast<std::int64_t>(out_size);
                no_memory = result == kZlibMemoryError;
            }
        }
        // Without a compressed form the file is stored as data that does not shrink is stored,
        // unless it has to be stored compressed.
        if (length < 0 && tool.alwaysCompress) {
            LogMessage(no_memory ? "Error: Not enough memory to compress %s.\n" : "Error: Failed to compress %s.\n",
                       path.c_str());
            return std::nullopt;
        }
        if (no_memory)
            LogMessage("Warning: Not enough memory to compress %s. It is stored uncompressed.\n", path.c_str());
    }

    const auto compressed_length = static_cast<std::size_t>(length);
    if (length >= 0 && (tool.alwaysCompress || compressed_length < data.size())) {
        std::size_t stored_length = compressed_length;
        std::span<std::uint8_t> stored = buffer.WithTail(compressed_length);
        if (compressed_length == data.size()) {
            LogMessage("Warning: Compressed size and real size is the same for %s.\n", path.c_str());
            std::fill_n(stored.begin() + static_cast<std::ptrdiff_t>(stored_length), 4, std::uint8_t{0});
            stored_length += 4;
        }
        ++counts.compressed;
        LogMessage("%s (compressed)\n", path.c_str());
        if (tool.encrypt) {
            const std::size_t padded = (stored_length + 7) / 8 * 8;
            std::fill(stored.begin() + static_cast<std::ptrdiff_t>(stored_length),
                      stored.begin() + static_cast<std::ptrdiff_t>(padded), std::uint8_t{0});
            stored_length = padded;
            BlowfishEncipherBlocks(stored.first(stored_length));
        }
        return stored.first(stored_length);
    }
    ++counts.copied;
    LogMessage("%s (copied)\n", path.c_str());
    return data;
}

}  // namespace

void CreateArc() {
    ToolSettings& tool = Tool();
    ClearRunFiles();
    if (tool.encrypt) {
        if (!PrepareArchiveKey()) return;
        if (!tool.alwaysCompress || !tool.compressionOn) {
            LogMessage("Forcing always compression on since encryption is on.\n");
        }
        tool.alwaysCompress = true;
        tool.compressionOn = true;
    }
    if (tool.platform < kPlatformPc || tool.platform > kPlatform3ds) {
        LogMessage("Error: Invalid platform defined.\n");
        return;
    }

    FileList list;
    if (tool.useFileOrderText) {
        // Read whole, as it is small: the opening never waits, whatever stands at the name.
        platform::WholeFile text;
        if (!text.open(FsPath(tool.fileOrderPath))) {
            LogFileOrderTextFailure(tool.fileOrderPath, text.failure());
            return;
        }
        ReadFileOrderText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), list);
    } else {
        if (!ScanFolder(list)) return;
        for (int slot_number : list.archiveOrder) {
            FileListSlot& slot = list.slots[static_cast<std::size_t>(slot_number)];
            if (IsSideFileExtension(ListedExtension(slot.path))) slot.active = false;
        }
    }
    ValidateListedFiles(list);
    // No file the run writes, the archive included, takes the place of the file-order text; the
    // archive is checked before any resource is rebuilt, so that a refusal leaves all as it was.
    if (tool.useFileOrderText) AddRunFile(tool.fileOrderPath, RunFileRole::kFileOrder);
    const std::string archive_path = tool.folderName + ".arc";
    if (!CheckArchiveTarget(archive_path, list)) return;

    std::array<int, kConvertedKinds> converted{};
    TryToConvertFiles(list, converted);

    std::vector<int> order;
    for (int slot_number : list.archiveOrder) {
        const FileListSlot& slot = list.slots[static_cast<std::size_t>(slot_number)];
        if (slot.active && !slot.isDirectory) order.push_back(slot_number);
    }
    const auto count = static_cast<std::uint32_t>(order.size());
    const std::uint32_t header_block_size = HeaderBlockSize(tool.platform, count);
    const std::size_t table_offset = ArcHeaderSize(tool.platform);
    const bool big_endian = IsBigEndianPlatform(tool.platform);

    ArchiveOutput archive(archive_path);
    if (!archive.Open()) {
        LogMessage("Error: Couldn't open %s for writing: %s\n", archive_path.c_str(),
                   archive.Error().c_str());
        return;
    }
    std::vector<std::uint8_t> block(header_block_size, 0);
    EncodeArcHeader(tool.platform, tool.encrypt, static_cast<std::uint16_t>(tool.arcVersion),
                    static_cast<std::uint16_t>(count), block);
    // The entries' bytes follow the block; the block itself is written once the table is known.
    if (!archive.Write(block)) {
        LogMessage("Error: Couldn't write all data to %s: %s\n", archive_path.c_str(),
                   archive.Error().c_str());
        return;
    }

    LogMessage("Processing files for archive.\n");
    PackCounts counts;
    ByteBuffer file_buffer;
    CompressBuffer compress_buffer;
    std::uint64_t offset = header_block_size;
    for (std::size_t index = 0; index < order.size(); ++index) {
        const FileListSlot& slot = list.slots[static_cast<std::size_t>(order[index])];
        const std::string path = tool.folderName + "\\" + slot.path;
        const std::uint32_t hash = ParseHashText(HashTextOfListed(slot.path));

        InputFile file;
        if (!file.Open(path) || file.Size() > kMaxRealSize) {
            LogMessage("Error: Couldn't open %s for reading.", path.c_str());
            return;
        }
        std::optional<std::span<const std::uint8_t>> prepared;
        std::size_t file_size = 0;
        try {
            std::span<std::uint8_t> data = file_buffer.Get(static_cast<std::size_t>(file.Size()));
            if (!file.ReadAt(0, data)) {
                LogMessage("Error: Couldn't open %s for reading.", path.c_str());
                return;
            }
            file.Close();
            file_size = data.size();
            prepared = PrepareStoredBytes(data, path, compress_buffer, counts);
        } catch (const std::bad_alloc&) {
            LogMessage("Error: Not enough memory to pack %s.\n", path.c_str());
            return;
        }
        if (!prepared) return;
        const std::span<const std::uint8_t> stored = *prepared;

        if (offset + stored.size() > 0xFFFFFFFFu) {
            LogMessage("Error: The archive would grow past 4 GiB with %s.\n", path.c_str());
            return;
        }
        ArcEntry entry;
        entry.Path = ListedPathWithoutExtension(slot.path);
        entry.filenameHash = hash;
        entry.compressedSize = static_cast<std::uint32_t>(stored.size());
        entry.realSize = static_cast<std::uint32_t>(file_size);
        entry.unknownFlag = kWrittenUnknownFlag;
        entry.flags = PackSizeWord(entry.realSize, kWrittenUnknownFlag, big_endian);
        entry.offset = static_cast<std::uint32_t>(offset);
        EncodeArcEntry(entry, big_endian,
                       std::span<std::uint8_t, kArcEntrySize>(
                           block.data() + table_offset + kArcEntrySize * index, kArcEntrySize));
        if (!archive.Write(stored)) {
            LogMessage("Error: Couldn't write all data to %s: %s\n", archive_path.c_str(),
                       archive.Error().c_str());
            return;
        }
        offset += stored.size();
    }
    compress_buffer.Release();
    file_buffer = {};

    if (tool.encrypt) {
        BlowfishEncipherBlocks(std::span<std::uint8_t>(block.data() + table_offset, kArcEntrySize * count));
    }
    LogMessage("Writing files to archive.\n");
    if (!archive.WriteAtStart(block) || !archive.Finish()) {
        LogMessage("Error: Couldn't write all data to %s: %s\n", archive_path.c_str(),
                   archive.Error().c_str());
        return;
    }

    const int total = counts.compressed + counts.copied;
    if (counts.compressed == 0) {
        LogMessage("%s created with %i files. No files compressed.\n", archive_path.c_str(), total);
    } else if (counts.copied == 0) {
        LogMessage("%s created with %i files. All files compressed.\n", archive_path.c_str(), total);
    } else {
        LogMessage("%s created with %i files. %i were compressed, and %i not compressed.\n",
                   archive_path.c_str(), total, counts.compressed, counts.copied);
    }
    if (tool.useFileOrderText) LogMessage("Used file order from text file.\n");
    LogConvertedCounts(converted);
}
