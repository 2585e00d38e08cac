#include "arc_tool/converters/converter_files.h"

#include <new>

#include "arc_tool/file_io.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"

std::string JoinToolPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    InputFile file;
    if (!file.Open(path)) return std::nullopt;
    try {
        if (file.Size() > std::vector<std::uint8_t>().max_size()) return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
        if (!file.ReadAt(0, bytes)) return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

bool FileExists(const std::string& path) { return RegularFileSize(path) >= 0; }

bool WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    OutputFile file(path);
    if (file.Open() && file.Write(bytes) && file.Finish()) return true;
    LogMessage("Error: Couldn't write %s: %s\n", path.c_str(), file.Error().c_str());
    return false;
}

bool WriteWholeFile(const std::string& path, std::string_view text) {
    return WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
