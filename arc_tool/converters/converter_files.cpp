#include "arc_tool/converters/converter_files.h"

#include <fstream>
#include <new>

#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "platform/platform.h"

std::string JoinToolPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    const std::int64_t size = RegularFileSize(path);
    if (size < 0) return std::nullopt;
    std::ifstream stream(FsPath(path), std::ios::binary);
    if (!stream) return std::nullopt;
    try {
        if (static_cast<std::uint64_t>(size) > std::vector<std::uint8_t>().max_size()) return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (static_cast<std::size_t>(stream.gcount()) != bytes.size()) return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

bool FileExists(const std::string& path) {
    return RegularFileSize(path) >= 0;
}

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string error;
    if (platform::replace_file(FsPath(path), bytes.data(), bytes.size(), error)) return true;
    LogMessage("Error: Couldn't write %s: %s\n", path.c_str(), error.c_str());
    return false;
}

bool WriteWholeFile(const std::string& path, std::string_view text) {
    return WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
