/*
 * Converts LOT placement lists to a text side file and back. ConvertLotToText lists the entries
 * and writes them to the path LotSideFiles names. ConvertTextToLot reads path plus ".txt", refuses
 * over-long lines, rebuilds the list and checks that it reads back; only then does it overwrite
 * path.
 */
#include "arc_tool/converters/lot/lot_converter.h"

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/lot/lot_text.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/log.h"
#include "arc_tool/write_run.h"

std::vector<std::string> LotSideFiles(const std::string& folder, const std::string& name,
                                      const std::string& ext) {
    // The extension stays in the name, e.g. "area" and "lot" give "area.lot.txt", which is the
    // list path "area.lot" plus ".txt" that ConvertTextToLot reads.
    return {JoinToolPath(folder, name + "." + ext + ".txt")};
}

bool ConvertLotToText(const std::string& folder, const std::string& name, const std::string& ext,
                      std::span<const std::uint8_t> data, const ToolSettings&) {
    const LotListing listing = ListLotEntries(data, name);
    if (!listing.ok) {
        LogMessage("%s", listing.error.c_str());
        return false;
    }
    const std::string path = LotSideFiles(folder, name, ext)[0];
    if (!CheckConverterPathLength(path) ||
        !WriteSideFile(path, listing.text, OpenFailureWords::kErrorCouldNot))
        return false;
    ReportWritten(path, "Wrote %s\n");
    return true;
}

bool ConvertTextToLot(const std::string& path, const ToolSettings&) {
    const std::string text_path = path + ".txt";
    if (!CheckConverterPathLength(text_path)) return false;
    const std::optional<SideText> text = ReadSideText(text_path);
    // Not there: the list was not extracted with "-lot". There but unreadable: the reading said why.
    if (!text) return false;
    const std::string_view edited = text->Text();
    if (const auto long_line = LongSideTextLine(edited, text_path, "LOT")) {
        LogMessage("%s", long_line->c_str());
        return false;
    }
    const LotRebuild rebuild = BuildLotFromText(edited, text_path);
    // Messages are logged before ok is checked, so a rebuild that succeeds still shows its
    // messages.
    for (const std::string& message : rebuild.messages) LogMessage("%s", message.c_str());
    if (!rebuild.ok) return false;
    // A rebuilt list that fails the read-back check is logged and not written, so the file at path
    // stays as it was.
    if (const auto fault = LotReadBackFault(rebuild)) {
        LogNotReadBack(path, *fault, "LOT");
        return false;
    }
    if (!WriteWholeFile(path, rebuild.list, OpenFailureWords::kErrorCouldNot)) return false;
    ReportWritten(path, "Recreated %s from text file.\n");
    return true;
}
