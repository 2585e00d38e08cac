#include "afs_tool/extract_archive.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "afs_tool/archive_reader.h"
#include "console_kit/console_text.h"
#include "platform/platform.h"

namespace afs {
namespace {

enum class ReadStatus { ok, not_regular, open_failed, read_failed };

// The whole file; a file that is not an IBIS archive is recognised from its first bytes
// without reading the rest. The opening never waits, whatever stands at the name.
ReadStatus read_source(const std::string& source, std::vector<std::uint8_t>& bytes) {
    platform::FileReader file;
    if (!file.open(platform::to_path(source))) {
        return file.failure() == platform::FileReader::Failure::not_regular ? ReadStatus::not_regular
                                                                            : ReadStatus::open_failed;
    }
    const std::uint64_t length = file.size();
    try {
        const auto head_length = static_cast<std::size_t>(std::min<std::uint64_t>(length, 4));
        bytes.resize(head_length);
        if (file.read_at(0, bytes) != head_length) return ReadStatus::read_failed;
        if (!has_ibis_magic(bytes)) return ReadStatus::ok;
        if (length > SIZE_MAX) return ReadStatus::read_failed;
        bytes.resize(static_cast<std::size_t>(length));
        // A file that has become shorter meanwhile does not hold the bytes its size promised.
        const std::span<std::uint8_t> rest = std::span(bytes).subspan(head_length);
        if (file.read_at(head_length, rest) != rest.size()) return ReadStatus::read_failed;
    } catch (const std::bad_alloc&) {
        return ReadStatus::read_failed;
    } catch (const std::length_error&) {
        return ReadStatus::read_failed;
    }
    return ReadStatus::ok;
}

bool is_folder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(platform::to_path(path), error);
}

}  // namespace

std::string archive_name_of_file(std::string_view source) {
    const std::string file_name = platform::from_path(platform::to_path(source).filename());
    const std::size_t dot = file_name.find('.');
    if (dot == std::string::npos) return std::string(default_archive_name);
    return to_upper_ascii(file_name.substr(0, dot));
}

std::string default_output_folder(std::string_view source) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(platform::to_path(source), error);
    if (error) return std::string(source) + ".dir";
    return platform::from_path(absolute) + ".dir";
}

bool write_member(std::span<const std::uint8_t> bytes, const std::string& folder, const std::string& name) {
    if (!is_safe_member_name(name)) return false;
    // Written beside the target and renamed over it once whole: a member that does not fit
    // leaves no part of itself and keeps the file it was to replace.
    std::string error;
    return platform::replace_file(platform::to_path(folder) / platform::to_path(name), bytes.data(),
                                  bytes.size(), error);
}

ExtractResult extract_archive(const std::string& source, const std::string& target,
                              const AliasCatalogue& catalogue) {
    std::error_code error;
    if (!std::filesystem::exists(platform::to_path(source), error))
        return {{"Unable to locate file:", source}};

    std::string archive_name = archive_name_of_file(source);
    console_kit::write_line(" ... EXTRACTING FILE: " + source + "-" + archive_name + " ... ");

    std::vector<std::uint8_t> file;
    switch (read_source(source, file)) {
        case ReadStatus::ok:
            break;
        case ReadStatus::not_regular:
            return {usage_lines()};  // as for a source that is no regular file when the run starts
        case ReadStatus::open_failed:
            return {{"Unable to open file:", source}};
        case ReadStatus::read_failed:
            return {{"Failed to read the specified number of bytes."}};
    }

    ArchiveContents contents = read_archive(file, archive_name, source);
    if (!contents.errors.empty()) return {contents.errors};
    archive_name = contents.archive_name;

    const std::string folder = target.empty() ? default_output_folder(source) : target;
    if (!is_folder(folder)) std::filesystem::create_directory(platform::to_path(folder), error);
    if (!is_folder(folder)) return {{"ERROR CREATING FOLDER" + folder}};

    ExtractResult result;
    for (std::size_t i = 0; i < contents.members.size(); ++i) {
        const std::string name = member_file_name(catalogue, archive_name, i);
        // A member is written beside its name and renamed over it: one whose name is the place
        // of the archive being unpacked or of the alias file would take that file's place. A link
        // at the name, or another name of the same file, is replaced and harms nothing.
        const std::filesystem::path member = platform::to_path(folder) / platform::to_path(name);
        if (platform::names_one_place(member, platform::to_path(source))) {
            return {{"Error creating file: ", name, "It is the archive being unpacked."}, result.written};
        }
        if (!catalogue.file.empty() && platform::names_one_place(member, platform::to_path(catalogue.file))) {
            return {{"Error creating file: ", name, "It is the alias file."}, result.written};
        }
        if (!write_member(member_bytes(contents.data, contents.members[i]), folder, name)) {
            return {{"Error creating file: ", name}, result.written};
        }
        ++result.written;
    }
    console_kit::write_line(" ... EXTRACTED: " + std::to_string(result.written) + " " + archive_name +
                            " FILE(S) TO " + folder + " ... ");
    return result;
}

}  // namespace afs
