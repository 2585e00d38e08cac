#include "arc_tool/converters/mod/mod_converter.h"

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/mod/mod_text.h"
#include "arc_tool/converters/mod/mod_text_check.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/log.h"
#include "arc_tool/write_run.h"

std::vector<std::string> ModSideFiles(const std::string& folder, const std::string& name) {
    return {JoinToolPath(folder, name + ".mod.txt")};
}

bool ConvertModToText(const std::string& folder, const std::string& name, std::span<const std::uint8_t> data,
                      const ToolSettings&) {
    const std::string path = ModSideFiles(folder, name)[0];
    if (!CheckConverterPathLength(path, kMaxModListingPath)) return false;
    const ModListing listing = ListModHeader(data, name);
    if (!listing.ok) {
        LogMessage("%s", listing.error.c_str());
        return false;
    }
    if (!WriteSideFile(path, listing.text, OpenFailureWords::kErrorCouldnt)) return false;
    // Printed, not logged: the listing reports itself even with "-silent".
    PrintWritten(path, "Wrote %s\n");
    return true;
}

bool UpdateModFromText(const std::string& path, const ToolSettings&) {
    const std::string text_path = path + ".txt";
    if (!CheckConverterPathLength(text_path)) return false;
    const std::optional<SideText> text = ReadSideText(text_path);
    // Not there: the model was not extracted with "-mod". There but unreadable: the reading said
    // why.
    if (!text) return false;
    auto model = ReadWholeFile(path);
    if (!model) return false;

    const std::string_view edited = WithoutByteOrderMark(text->Text());
    if (const auto long_line = LongSideTextLine(edited, text_path, "model")) {
        LogMessage("%s", long_line->c_str());
        return false;
    }
    // A model the listing refuses (its mesh table reaches past its data) is left to the write-back,
    // which names what it passes over.
    const ModListing listing = ListModHeader(*model, path);
    if (listing.ok && edited.substr(0, 3) == "MOD") {
        if (const auto lost = FindLostModEdit(edited, listing.text, text_path)) {
            LogMessage("%s", lost->c_str());
            return false;
        }
    }
    const ModUpdate update = ApplyModText(text->Text(), *model, text_path);
    for (const std::string& message : update.messages) LogMessage("%s", message.c_str());
    if (!update.ok) return false;
    if (const auto fault = ModReadBackFault(*model, update)) {
        LogNotReadBack(path, *fault, "model");
        return false;
    }
    if (!WriteWholeFile(path, *model, OpenFailureWords::kErrorFailed)) return false;
    ReportWritten(path, "Updated %s with info from text file.\n");
    return true;
}
