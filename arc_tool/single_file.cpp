#include "arc_tool/single_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "arc_tool/converter_dispatch.h"
#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/text_encoding.h"
#include "arc_tool/file_io.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "arc_tool/run_files.h"
#include "arc_tool/text_bytes.h"
#include "arc_tool/tool_settings.h"
#include "arc_tool/write_run.h"

SingleFileName SplitSingleFileName(const std::string& name) {
    const std::size_t separator = name.find_last_of("\\/");
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && separator != std::string::npos && dot < separator)
        dot = std::string::npos;
    if (dot == std::string::npos) return {std::string(), name};
    return {ToLowerAscii(name.substr(dot + 1, 4)), name.substr(0, dot)};
}

SingleFileInput LookAtSingleFile(const std::string& name) {
    SingleFileInput input;
    InputFile file;
    if (file.Open(name)) {
        input.kind = SingleFileInput::Kind::kFile;
        // Enough for the first 4 characters of a UTF-16 text after its byte-order mark.
        std::array<std::uint8_t, 10> start{};
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), start.size()));
        if (file.ReadAt(0, std::span(start.data(), size))) {
            const std::string text = TextStartAsUtf8(std::span(start.data(), size));
            if (text.size() >= input.magic.size())
                std::copy_n(text.begin(), input.magic.size(), input.magic.begin());
        }
        return input;
    }
    input.failure = file.OpenFailure();
    input.error = file.Error();
    std::error_code error;
    const bool folder = input.failure == InputFile::Failure::not_regular &&
                        std::filesystem::is_directory(FsPath(name), error);
    if (input.failure != InputFile::Failure::missing && !folder)
        input.kind = SingleFileInput::Kind::kUnusable;
    return input;
}

bool HandleSingleFile() {
    ToolSettings& tool = Tool();
    const SingleFileInput input = LookAtSingleFile(tool.archiveName);
    switch (input.kind) {
        case SingleFileInput::Kind::kFolderOrMissing:
            tool.mode = kModeCreate;
            return false;
        case SingleFileInput::Kind::kUnusable:
            if (input.failure == InputFile::Failure::not_regular) {
                LogNotRegularFile(tool.archiveName);
            } else {
                LogMessage("Error: Couldn't read %s: %s\n", tool.archiveName.c_str(), input.error.c_str());
            }
            return true;
        case SingleFileInput::Kind::kFile:
            break;
    }
    const std::array<std::uint8_t, 4>& magic = input.magic;

    const std::string& name = tool.archiveName;
    const auto [type, base] = SplitSingleFileName(name);

    if (type == "arc") {
        tool.mode = kModeExtract;
        return false;
    }
    std::optional<FileBytes> data;
    if (SingleFileReadsWhole(type, magic)) {
        data = ReadFileBytes(name);
        if (!data) {
            // A file that is there but cannot be read is named by the reading, with its cause.
            if (!PathTaken(name)) LogMessage("Error: Couldn't read %s.\n", name.c_str());
            return true;
        }
    }
    LogMessage("Single-file mode.\n");
    ClearRunFiles();
    AddRunFile(name, RunFileRole::kInput);
    // The folder is the user's: side files of an earlier run are never removed here, as a side file
    // is only ever read when the user gives it.
    WriteRun run(WriteRun::StaleSideFiles::kKeep);
    RunSingleFileConverter(type, base, magic, data ? data->Bytes() : std::span<const std::uint8_t>());
    data.reset();  // no file stays mapped while the new ones are put in place
    run.Commit();
    return true;
}
