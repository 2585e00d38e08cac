// Cabinet building and libmspack extraction through a memory-only mspack_system.
#include "mspack_cabinet.h"

#include <mspack.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace xmem::test {

namespace {

// Little-endian, keeping only the low 16 bits. For example, 0x1234 gives 0x34, then 0x12.
void put16(std::vector<std::uint8_t>& out, std::size_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Writes the low 16-bit half first, then the high half.
void put32(std::vector<std::uint8_t>& out, std::size_t v) {
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}

// The files libmspack opens: the cabinet (read) and the extracted file (write).
struct MemoryFile {
    std::span<const std::uint8_t> input;
    // output is non-null only for the file opened for writing.
    std::vector<std::uint8_t>* output = nullptr;
    std::size_t position = 0;
};

struct MemorySystem {
    mspack_system base;  // first, so that libmspack's pointer is ours
    std::span<const std::uint8_t> cabinet;
    std::vector<std::uint8_t>* output;
};

// Only "in.cab" for reading and "out" for writing are accepted. Any other open returns null, which
// libmspack sees as a failure. Each MemoryFile allocated here is deleted by memory_close.
mspack_file* memory_open(mspack_system* self, const char* name, int mode) {
    auto* system = reinterpret_cast<MemorySystem*>(self);
    auto* file = new MemoryFile;
    if (mode == MSPACK_SYS_OPEN_READ && std::strcmp(name, "in.cab") == 0) {
        file->input = system->cabinet;
    } else if (mode == MSPACK_SYS_OPEN_WRITE && std::strcmp(name, "out") == 0) {
        file->output = system->output;
    } else {
        delete file;
        return nullptr;
    }
    return reinterpret_cast<mspack_file*>(file);
}

void memory_close(mspack_file* file) {
    delete reinterpret_cast<MemoryFile*>(file);
}

int memory_read(mspack_file* handle, void* buffer, int bytes) {
    auto* file = reinterpret_cast<MemoryFile*>(handle);
    if (bytes < 0) return -1;
    // A position past the end clamps the remaining count to zero instead of underflowing. The call
    // then returns 0, which signals end of input.
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(bytes),
                                          file->input.size() - std::min(file->position, file->input.size()));
    if (n != 0) std::memcpy(buffer, file->input.data() + file->position, n);
    file->position += n;
    return static_cast<int>(n);
}

int memory_write(mspack_file* handle, void* buffer, int bytes) {
    auto* file = reinterpret_cast<MemoryFile*>(handle);
    // Writing to the read-only cabinet file gives -1.
    if (file->output == nullptr || bytes < 0) return -1;
    auto* p = static_cast<const std::uint8_t*>(buffer);
    file->output->insert(file->output->end(), p, p + bytes);
    return bytes;
}

int memory_seek(mspack_file* handle, off_t offset, int mode) {
    auto* file = reinterpret_cast<MemoryFile*>(handle);
    // Every mode other than start or current counts from the end of the input. Written output is
    // never seekable.
    off_t base = mode == MSPACK_SYS_SEEK_START ? 0
                 : mode == MSPACK_SYS_SEEK_CUR ? static_cast<off_t>(file->position)
                                               : static_cast<off_t>(file->input.size());
    off_t target = base + offset;
    // Targets outside 0 to the input size fail, but a target equal to the size is allowed.
    if (target < 0 || static_cast<std::size_t>(target) > file->input.size()) return -1;
    file->position = static_cast<std::size_t>(target);
    return 0;
}

off_t memory_tell(mspack_file* handle) {
    return static_cast<off_t>(reinterpret_cast<MemoryFile*>(handle)->position);
}

void memory_message(mspack_file*, const char*, ...) {}
void* memory_alloc(mspack_system*, size_t bytes) {
    return std::malloc(bytes);
}
void memory_free(void* p) {
    std::free(p);
}
void memory_copy(void* from, void* to, size_t bytes) {
    // The arguments are swapped because the callback takes the source first and memmove takes the
    // destination first.
    std::memmove(to, from, bytes);
}

}  // namespace

// Walks the frame heads: a 2-byte stored size means a frame of 32768 decoded bytes, and a 0xFF
// head ends the walk. The trailing end bytes are never read, and no head is bounds-checked.
std::vector<LzxFrame> split_frames(std::span<const std::uint8_t> stream) {
    std::vector<LzxFrame> frames;
    std::size_t at = 0;
    while (at < stream.size()) {
        if (stream[at] == 0xFF) {
            std::size_t size = stream[at + 1] << 8 | stream[at + 2];
            std::size_t stored = stream[at + 3] << 8 | stream[at + 4];
            frames.push_back({stream.subspan(at + 5, stored), size});
            break;
        }
        std::size_t stored = stream[at] << 8 | stream[at + 1];
        frames.push_back({stream.subspan(at + 2, stored), 32768});
        at += 2 + stored;
    }
    return frames;
}

std::vector<std::uint8_t> make_cabinet(const std::vector<LzxFrame>& frames, unsigned window_bits) {
    constexpr std::size_t header_size = 36, folder_size = 8, file_size = 16 + 2, data_head_size = 8;
    // The total is computed first because the header records the whole cabinet size. A file entry
    // is 16 bytes plus the name "x" with its terminator.
    std::size_t total = header_size + folder_size + file_size;
    std::size_t unpacked = 0;
    for (const LzxFrame& frame : frames) {
        total += data_head_size + frame.stored.size();
        unpacked += frame.size;
    }
    std::vector<std::uint8_t> cab;
    cab.reserve(total);
    // CFHEADER
    cab.insert(cab.end(), {'M', 'S', 'C', 'F'});
    put32(cab, 0);
    put32(cab, total);
    put32(cab, 0);
    // The offset of the file entry, which follows the header and the single folder.
    put32(cab, header_size + folder_size);  // first file entry
    put32(cab, 0);
    cab.push_back(3);  // version 1.3
    cab.push_back(1);
    put16(cab, 1);  // folders
    put16(cab, 1);  // files
    put16(cab, 0);  // flags
    put16(cab, 0);  // set id
    put16(cab, 0);  // cabinet number
    // CFFOLDER: LZX with the window's bit count
    put32(cab, header_size + folder_size + file_size);
    put16(cab, frames.size());
    // The window bits go in the high byte. For example, 15 gives 0x0F03.
    put16(cab, 3 | window_bits << 8);
    // CFFILE
    put32(cab, unpacked);
    put32(cab, 0);
    put16(cab, 0);       // folder
    put16(cab, 0x5921);  // date
    put16(cab, 0);       // time
    put16(cab, 0x20);    // attributes
    cab.insert(cab.end(), {'x', 0});
    // CFDATA blocks, without checksums
    for (const LzxFrame& frame : frames) {
        put32(cab, 0);
        // Each data block records its stored size, then its decoded size, as 16-bit values.
        put16(cab, frame.stored.size());
        put16(cab, frame.size);
        cab.insert(cab.end(), frame.stored.begin(), frame.stored.end());
    }
    return cab;
}

bool extract_with_mspack(std::span<const std::uint8_t> cabinet, std::vector<std::uint8_t>& out,
                         std::string& error) {
    // The last callback slot stays null. The cabinet and output are reached through the
    // MemorySystem that memory_open casts back to.
    MemorySystem system{};
    system.base = {memory_open,    memory_close, memory_read, memory_write, memory_seek, memory_tell,
                   memory_message, memory_alloc, memory_free, memory_copy,  nullptr};
    system.cabinet = cabinet;
    system.output = &out;
    out.clear();

    mscab_decompressor* decompressor = mspack_create_cab_decompressor(&system.base);
    if (decompressor == nullptr) {
        error = "no cabinet decompressor";
        return false;
    }
    bool ok = false;
    // libmspack takes non-const names, hence the const_cast. The name must match the one
    // memory_open accepts.
    mscabd_cabinet* cab = decompressor->open(decompressor, const_cast<char*>("in.cab"));
    if (cab == nullptr) {
        error = "open failed, error " + std::to_string(decompressor->last_error(decompressor));
    } else {
        // Only the first file is extracted, written through the "out" handle into out.
        int result = decompressor->extract(decompressor, cab->files, const_cast<char*>("out"));
        ok = result == MSPACK_ERR_OK;
        if (!ok) error = "extract failed, error " + std::to_string(result);
        // The cabinet is closed before the decompressor is destroyed.
        decompressor->close(decompressor, cab);
    }
    mspack_destroy_cab_decompressor(decompressor);
    return ok;
}

}  // namespace xmem::test
