/*
 * Writes an ITL item list out as a text side file, and warns before packing when that text was
 * edited, because lists are never rebuilt from text. ConvertItlToText lists the items with
 * ListItlItems and writes them to the one path ItlSideFiles names. WarnOfEditedItlText lists the
 * packed list again and compares the result with the text on disk.
 */
#include "arc_tool/converters/itl/itl_converter.h"

#include <string_view>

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
    // Index 0 holds because ItlSideFiles always returns exactly one path, the one other code knows
    // as this list's side file.
    const std::string path = ItlSideFiles(folder, name)[0];
    if (!CheckConverterPathLength(path) ||
        !WriteSideFile(path, listing.text, OpenFailureWords::kErrorCouldNot))
        return false;
    ReportWritten(path, "Wrote %s\n");
    return true;
}

void WarnOfEditedItlText(const std::string& base, const std::string& path) {
    const std::string text_path = base + ".txt";
    const std::optional<SideText> text = ReadSideText(text_path);
    // A missing or unreadable text, or an unreadable list, gives no warning, since there is
    // nothing to compare.
    if (!text) return;
    const auto list = ReadWholeFile(path);
    if (!list) return;
    const ItlListing listing = ListItlItems(*list, path);
    if (!listing.ok || SameTextLines(listing.text, text->Text())) return;
    // Earlier versions wrote every weight with six decimals: such a text is not edited either.
    if (SameTextLines(ListItlItems(*list, path, ItlFloatForm::kSixDecimals).text, text->Text())) return;
    LogMessage(
        "Warning: %s no longer lists what %s holds, but item lists are not made from their text: "
        "the edits are not packed.\n",
        text_path.c_str(), path.c_str());
}
