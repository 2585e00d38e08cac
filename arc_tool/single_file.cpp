#include "arc_tool/single_file.h"

#include <array>
#include <optional>
#include <string>

#include "arc_tool/converter_dispatch.h"
#include "arc_tool/converters/converter_files.h"
#include "arc_tool/file_io.h"
#include "arc_tool/log.h"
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

bool HandleSingleFile() {
    ToolSettings& tool = Tool();
    InputFile file;
    if (!file.Open(tool.archiveName)) {
        tool.mode = kModeCreate;
        return false;
    }
    std::array<std::uint8_t, 4> magic{};
    if (file.Size() >= 4) file.ReadAt(0, magic);
    file.Close();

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
    // The folder is the user's: side files of an earlier run are never removed here, as a side file
    // is only ever read when the user gives it.
    WriteRun run(WriteRun::StaleSideFiles::kKeep);
    RunSingleFileConverter(type, base, magic, data ? data->Bytes() : std::span<const std::uint8_t>());
    data.reset();  // no file stays mapped while the new ones are put in place
    run.Commit();
    return true;
}
