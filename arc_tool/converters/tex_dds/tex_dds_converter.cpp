#include "arc_tool/converters/tex_dds/tex_dds_converter.h"

#include <optional>
#include <string_view>
#include <vector>

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/tex_dds/dds_format_check.h"
#include "arc_tool/converters/tex_dds/tex_dds_conversion.h"
#include "arc_tool/converters/tex_dds/tex_info_text.h"
#include "arc_tool/log.h"
#include "arc_tool/text_bytes.h"
#include "arc_tool/write_run.h"

namespace {

std::string DdsPathOf(const std::string& base, const ToolSettings& tool) {
    return base + (tool.renameConvTex ? "-ext.dds" : ".dds");
}

// The DDS of base, or nothing (reported) when it cannot be read.
// A DDS that can be read lies in folders that exist, so the folders of base are made only when it
// cannot.
std::optional<FileBytes> ReadDds(const std::string& base, const std::string& dds_path) {
    std::optional<FileBytes> dds = ReadFileBytes(dds_path);
    if (!dds) {
        CreateFoldersOfPath(base);
        // A DDS that is there but cannot be read is named by the reading, with its cause.
        if (!PathTaken(dds_path)) LogMessage("Couldn't open %s for reading.\n", dds_path.c_str());
    }
    return dds;
}

// Reads the info text into the header record of the layout; false when it cannot be used. That
// is said only when there is a DDS to pack: without one the texture was not extracted with
// "-tex", and nothing is lost.
bool ReadInfoText(const std::string& text_path, const std::string& dds_path, const ToolSettings& tool,
                  TexHeaderRe5* re5, TexHeaderRe6* re6) {
    const std::optional<SideText> text = ReadSideText(text_path);
    const std::string_view content = text ? text->Text() : std::string_view();
    if (text && ParseTexInfoText(content, tool.texFormat, re5, re6)) {
        const auto fault = TexInfoTextFault(content, tool.texFormat);
        if (fault && FileExists(dds_path)) {
            LogMessage("Error: %s: %s, so %s is not packed; the texture stays as it was.\n",
                       text_path.c_str(), fault->c_str(), dds_path.c_str());
        }
        return !fault;
    }
    if (!FileExists(dds_path)) return false;
    if (!PathTaken(text_path)) {
        LogImageWithoutInfoText(dds_path, text_path);
        return false;
    }
    // A text that is there but cannot be read is named by the reading.
    if (!text) return false;
    LogMessage(
        "Error: %s is no info text of %s textures (its first line and its Texversion line), so %s "
        "is not packed; the texture stays as it was.\n",
        text_path.c_str(), tool.texFormat == kTexLayoutRe5 ? "RE5" : "RE6 or DMC4SE", dds_path.c_str());
    return false;
}

// False, with the line that says why, when the DDS is not in the format of the texture's type.
bool DdsFitsTexture(std::span<const std::uint8_t> dds, DdsKind texture_kind, std::uint32_t textype,
                    const std::string& text_path, const std::string& dds_path, const std::string& tex_path) {
    if (texture_kind == DdsKind::kUnknown) {
        LogMessage(
            "Error: Textype=%u in %s is no texture type that is converted, so %s is not packed; the "
            "texture stays as it was.\n",
            textype, text_path.c_str(), dds_path.c_str());
        return false;
    }
    if (const auto refusal = CheckDdsFitsTexture(dds, texture_kind, dds_path, tex_path)) {
        LogMessage("%s", refusal->c_str());
        return false;
    }
    return true;
}

bool WriteTexture(const DdsToTexResult& built, const std::string& tex_path, const ToolSettings& tool,
                  bool big_endian) {
    if (!built.ok) {
        LogMessage("%s", built.message.c_str());
        return false;
    }
    if (const auto fault = TexReadBackFault(built, tool.texFormat, big_endian)) {
        LogNotReadBack(tex_path, *fault, "texture");
        return false;
    }
    if (!WriteJoinedFile(tex_path, built.texHeader, built.levelData, OpenFailureWords::kCouldnt))
        return false;
    ReportWritten(tex_path, "Updated %s with DDS image data.\n");
    return true;
}

}  // namespace

std::vector<std::string> TexDdsSideFiles(const std::string& folder, const std::string& name,
                                         const ToolSettings& tool) {
    const std::string base = JoinToolPath(folder, name);
    return {DdsPathOf(base, tool), base + ".txt"};
}

bool ConvertTexToDds(std::span<const std::uint8_t> data, const std::string& folder, const std::string& name,
                     bool big_endian, const ToolSettings& tool) {
    const TexToDdsResult converted = ConvertTexBytesToDds(data, big_endian, tool.texFormat, name);
    if (converted.outcome == TexToDdsResult::Outcome::kNotTexture) return false;
    if (converted.outcome == TexToDdsResult::Outcome::kRefused) {
        LogMessage("%s", converted.message.c_str());
        return false;
    }
    const std::vector<std::string> side_files = TexDdsSideFiles(folder, name, tool);
    const std::string& dds_path = side_files[0];
    if (!converted.warning.empty()) LogMessage("%s", converted.warning.c_str());
    const bool written = WriteSideFileWith(dds_path, OpenFailureWords::kErrorCouldnt, [&](OutputFile& file) {
        // The image data follow the header straight from the buffer they were made in.
        const std::vector<std::uint8_t> padding(static_cast<std::size_t>(converted.padding), 0);
        return file.Write(converted.ddsHeader) && file.Write(converted.levelData) && file.Write(padding)
                   ? WriteStep::kDone
                   : WriteStep::kWriteFailed;
    });
    if (!written) return false;
    ReportWritten(dds_path, "Wrote %s\n");
    const std::string& text_path = side_files[1];
    if (!WriteSideFile(text_path, converted.infoText, OpenFailureWords::kErrorCouldnt)) return false;
    ReportWritten(text_path, "Wrote %s\n");
    return true;
}

bool ConvertDdsToTex(const std::string& base, const std::string& path, bool big_endian,
                     const ToolSettings& tool) {
    const std::string text_path = base + ".txt";
    const std::string dds_path = DdsPathOf(base, tool);
    switch (tool.texFormat) {
        case kTexLayoutRe5:
            return ConvertDdsToTexRe5(base, text_path, path, dds_path, big_endian, tool);
        case kTexLayoutRe6:
        case kTexLayoutDmc4se:
            return ConvertDdsToTexRe6(base, text_path, path, dds_path, big_endian, tool);
        default:
            return false;
    }
}

bool ConvertDdsToTexRe5(const std::string& base, const std::string& text_path, const std::string& tex_path,
                        const std::string& dds_path, bool big_endian, const ToolSettings& tool) {
    TexHeaderRe5 header;
    if (!ReadInfoText(text_path, dds_path, tool, &header, nullptr)) return false;
    const std::optional<FileBytes> dds = ReadDds(base, dds_path);
    if (!dds) return false;
    if (!DdsFitsTexture(dds->Bytes(), DdsKindOfRe5Type(header.Textype), header.Textype, text_path, dds_path,
                        tex_path))
        return false;
    return WriteTexture(BuildTexRe5FromDds(header, dds->Bytes(), big_endian, dds_path, tex_path), tex_path,
                        tool, big_endian);
}

bool ConvertDdsToTexRe6(const std::string& base, const std::string& text_path, const std::string& tex_path,
                        const std::string& dds_path, bool big_endian, const ToolSettings& tool) {
    TexHeaderRe6 header;
    if (!ReadInfoText(text_path, dds_path, tool, nullptr, &header)) return false;
    const std::optional<FileBytes> dds = ReadDds(base, dds_path);
    if (!dds) return false;
    const auto layout = static_cast<TexLayout>(tool.texFormat);
    if (!DdsFitsTexture(dds->Bytes(), DdsKindOfRe6Type(header.Textype, layout), header.Textype, text_path,
                        dds_path, tex_path))
        return false;
    return WriteTexture(BuildTexRe6FromDds(header, dds->Bytes(), big_endian, dds_path, tex_path), tex_path,
                        tool, big_endian);
}
