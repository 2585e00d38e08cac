/*
 * Connects the GMD text converters to files and the log. ConvertGmdToText turns a table into text
 * with GmdTableToText and writes it to the one side file that GmdSideFiles names. ConvertTextToGmd
 * reads the text back through ReadGmdText and ParseGmdText and writes the rebuilt table. Both take
 * their byte order from the platform setting through GmdIsBigEndian, so a text must be converted
 * back under the same platform it was written with. Each failure is logged and returned as false.
 */
#include "arc_tool/converters/gmd_converter.h"

#include <optional>
#include <string_view>

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/gmd_reader.h"
#include "arc_tool/converters/gmd_text_parser.h"
#include "arc_tool/log.h"
#include "arc_tool/text_bytes.h"

namespace {

// GMD fields are little-endian on pc only: 3ds tables are byte-reversed too, though 3ds archives
// are little-endian.
bool GmdIsBigEndian(const ToolSettings& tool) {
    return tool.platform != kPlatformPc;
}

}  // namespace

std::vector<std::string> GmdSideFiles(const std::string& folder, const std::string& name) {
    // The only side file; ConvertTextToGmd builds its own path as base plus ".txt", so the two
    // names must be kept in step.
    return {JoinToolPath(folder, name + ".txt")};
}

bool ConvertGmdToText(const std::string& name, const std::string& folder, std::span<const std::uint8_t> data,
                      const ToolSettings& tool) {
    // With simpleGmd the text has no VERSION line, so ReadGmdText will later refuse it with
    // kNoVersion.
    const GmdTextResult result = GmdTableToText(data, GmdIsBigEndian(tool), tool.simpleGmd);
    switch (result.status) {
        case GmdTextStatus::kNotGmd:
            LogMessage("%s is not a valid GMD file. Skipping text conversion.\n", name.c_str());
            return false;
        case GmdTextStatus::kUnsupportedVersion:
            LogMessage("%s has an unsupported version number of %i. Skipping text conversion.\n",
                       name.c_str(), static_cast<int>(result.version));
            return false;
        case GmdTextStatus::kDamaged:
            LogMessage("Error: GMD %s is damaged: %s. Skipping text conversion.\n", name.c_str(),
                       result.damage.c_str());
            return false;
        // kBadLanguage falls through so that the partial text is still written before the call
        // fails.
        case GmdTextStatus::kBadLanguage:
        case GmdTextStatus::kWritten:
            break;
    }
    const std::string path = GmdSideFiles(folder, name)[0];
    CreateFoldersOfPath(path);
    if (!WriteSideFile(path, std::string_view(result.text), OpenFailureWords::kCouldNot)) return false;
    if (result.status == GmdTextStatus::kBadLanguage) {
        // The text stays as far as it was written: it ends after "LANGUAGE=".
        LogMessage("Invalid language value found in GMD. Text file conversion for %s failed.\n",
                   name.c_str());
        return false;
    }
    LogMessage("Wrote %s\n", path.c_str());
    return true;
}

bool ReadGmdText(const std::string& text_path, const ToolSettings& tool, std::vector<std::uint8_t>& gmd) {
    const std::optional<std::vector<std::uint8_t>> text = ReadWholeFile(text_path);
    if (!text) return false;
    GmdParseResult result = ParseGmdText(
        std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), GmdIsBigEndian(tool));
    // Logged before the status is checked, so this warning also appears when the conversion then
    // fails.
    if (result.unknownLanguage) {
        LogMessage("Error: Could not determine language from %s. Defaulting to English.\n",
                   text_path.c_str());
    }
    switch (result.status) {
        case GmdParseStatus::kUnsupportedVersion:
            LogMessage("Skipped conversion of %s because it's an unsupported version of GMD.\n",
                       text_path.c_str());
            return false;
        case GmdParseStatus::kNoVersion:
            // Without its VERSION line every text would run into the first one of a version 0 table.
            LogMessage(
                "Error: %s has no VERSION line (a text written with -simplegmd can't be turned back into a "
                "GMD). Skipped conversion.\n",
                text_path.c_str());
            return false;
        case GmdParseStatus::kBuilt:
            break;
    }
    // gmd is only assigned on kBuilt; on each failure the caller's vector is left as it was.
    gmd = std::move(result.gmd);
    return true;
}

bool ConvertTextToGmd(const std::string& base, const std::string& path, const ToolSettings& tool) {
    std::vector<std::uint8_t> gmd;
    // The table file is only written once the text has been parsed into a whole table.
    if (!ReadGmdText(base + ".txt", tool, gmd)) return false;
    if (!WriteWholeFile(path, std::span<const std::uint8_t>(gmd), OpenFailureWords::kCouldNot)) return false;
    LogMessage("Recreated %s from text file.\n", path.c_str());
    return true;
}
