#include "arc_tool/converters/itl/itl_converter.h"

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/itl/itl_text.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/log.h"
#include "arc_tool/write_run.h"

std::vector<std::string> ItlSideFiles(const std::string& folder, const std::string& name) {
    return {JoinToolPath(folder, name + ".txt")};
}

bool ConvertItlToText(const std::string& name, std::span<const std::uint8_t> data, const std::string& folder,
                      const ToolSettings&) {
    const ItlListing listing = ListItlItems(data, name);
    if (!listing.ok) {
        LogMessage("%s", listing.error.c_str());
        return false;
    }
    const std::string path = ItlSideFiles(folder, name)[0];
    if (!CheckConverterPathLength(path) ||
        !WriteSideFile(path, listing.text, OpenFailureWords::kErrorCouldNot))
        return false;
    ReportWritten(path, "Wrote %s\n");
    return true;
}
