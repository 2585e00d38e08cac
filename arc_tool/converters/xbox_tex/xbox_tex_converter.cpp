/*
 * Converts Xbox 360 TEX files to a TGA image plus an info text, and rebuilds the TEX from those
 * two files. Extraction hands the bytes to ConvertXboxTexBytesToTga and writes the image first,
 * then the text. Rebuilding reads and parses the info text, then reads the current TEX to keep
 * only its header and its XboxTexInfo. It checks the text against that header and builds new level
 * data from the TGA. It then splices that data behind the kept header and reads the result back
 * before overwriting the file, so the file on disk changes only once every step has passed.
 */
#include "arc_tool/converters/xbox_tex/xbox_tex_converter.h"

#include <optional>
#include <vector>

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/xbox_tex/xbox_tex_extraction.h"
#include "arc_tool/converters/xbox_tex/xbox_tex_rebuild.h"
#include "arc_tool/log.h"
#include "arc_tool/text_bytes.h"
#include "arc_tool/write_run.h"

namespace {

// Both directions derive the image name here, so "a/b" becomes "a/b-ext.tga" or "a/b.tga" by the
// same setting in each.
std::string TgaPathOf(const std::string& base, const ToolSettings& tool) {
    return base + (tool.renameConvTex ? "-ext.tga" : ".tga");
}

}  // namespace

std::vector<std::string> XboxTexSideFiles(const std::string& folder, const std::string& name,
                                          const ToolSettings& tool) {
    const std::string base = JoinToolPath(folder, name);
    // Order is relied on: index 0 is the image, index 1 the info text.
    return {TgaPathOf(base, tool), base + ".txt"};
}

bool ConvertXboxTexToTga(std::span<const std::uint8_t> data, const std::string& name,
                         const std::string& folder, const ToolSettings& tool) {
    const XboxTexToTgaResult converted = ConvertXboxTexBytesToTga(data, tool.texFormat, name);
    // A file that is no texture returns false without any log line; a refused one logs the
    // converter's message.
    if (converted.outcome == XboxTexToTgaResult::Outcome::kNotTexture) return false;
    if (converted.outcome == XboxTexToTgaResult::Outcome::kRefused) {
        LogMessage("%s", converted.message.c_str());
        return false;
    }
    const std::vector<std::string> side_files = XboxTexSideFiles(folder, name, tool);
    const std::string& tga_path = side_files[0];
    // The text is written only after the image was, so a failed image write leaves no new text
    // beside it.
    if (!WriteSideFile(tga_path, converted.tga, OpenFailureWords::kErrorCouldnt)) return false;
    ReportWritten(tga_path, "Wrote %s\n");
    const std::string& text_path = side_files[1];
    if (!WriteSideFile(text_path, converted.infoText, OpenFailureWords::kErrorCouldnt)) return false;
    ReportWritten(text_path, "Wrote %s\n");
    return true;
}

bool ConvertTgaToTex(const std::string& base, const std::string& path, const ToolSettings& tool) {
    const std::string tga_path = TgaPathOf(base, tool);
    const std::string text_path = base + ".txt";
    const std::optional<SideText> text = ReadSideText(text_path);
    if (!text) {
        // Without an image there is nothing to pack: the texture was not extracted with "-tex".
        if (!FileExists(tga_path)) return false;
        // A text that is there but cannot be read is named by the reading.
        if (!PathTaken(text_path)) LogImageWithoutInfoText(tga_path, text_path);
        return false;
    }
    const XboxTexInfoValues values = ParseXboxTexInfoText(text->Text());
    // A missing format is logged only when the image exists; without both files the function
    // quietly returns false.
    if (values.formatWord == -1) {
        if (FileExists(tga_path)) {
            LogMessage(
                "Error: %s names no texture format to build (a \"Format=\" line of DXT1, DXT5A, DXT5, "
                "CTX1 or RGBA, before the first line without \"=\"), so %s is not packed; the texture "
                "stays as it was.\n",
                text_path.c_str(), tga_path.c_str());
        }
        return false;
    }

    CreateFoldersOfPath(base);
    // The header stays as it is: it is read first, and the image is built for what it says. Only
    // the header is kept while the image is built; the old level data are let go.
    std::vector<std::uint8_t> tex_header;
    XboxTexInfo info;
    std::string message;
    {
        const std::optional<std::vector<std::uint8_t>> tex = ReadWholeFile(path);
        if (!tex) {
            // One that is there but cannot be read is named by the reading.
            if (!PathTaken(path)) LogMessage("Couldn't open %s for reading.\n", path.c_str());
            return false;
        }
        if (!ReadXboxTexInfo(info, *tex, tool.texFormat, path, message)) {
            // An empty message comes from a magic mismatch, which ReadXboxTexInfo leaves
            // unexplained, so a message is formed here.
            LogMessage("%s", message.empty()
                                 ? FormattedText("Error: %s is no xbox texture.\n", path.c_str()).c_str()
                                 : message.c_str());
            return false;
        }
        // Bytes before firstImageOffset are the header and level offset table; everything from
        // there on is level data that gets replaced.
        tex_header.assign(tex->begin(), tex->begin() + static_cast<std::ptrdiff_t>(info.firstImageOffset));
    }
    XboxTexInfoValues checked = values;
    // The build below uses checked, the values that went through this comparison with the header.
    if (const auto fault = XboxInfoTextFault(checked, info)) {
        LogMessage(
            "Error: %s: %s (its header stays as it is), so %s is not packed; the texture stays as it "
            "was.\n",
            text_path.c_str(), fault->c_str(), tga_path.c_str());
        return false;
    }

    const std::optional<std::vector<std::uint8_t>> tga = ReadWholeFile(tga_path);
    if (!tga) return false;
    const XboxTexDataResult built = BuildXboxTexData(checked, *tga, tga_path, text_path);
    // A warning is logged even when the build goes on to succeed.
    if (!built.warning.empty()) LogMessage("%s", built.warning.c_str());
    if (built.outcome != XboxTexDataResult::Outcome::kBuilt) {
        if (!built.message.empty()) LogMessage("%s", built.message.c_str());
        return false;
    }

    std::vector<std::uint8_t> rebuilt;
    if (!ReplaceTexImageData(tex_header, tool.texFormat, built.data, path, rebuilt, message)) {
        LogMessage("%s", message.c_str());
        return false;
    }
    // The rebuilt bytes must read back consistently with the original header's info, else nothing
    // is written.
    if (const auto fault = XboxTexReadBackFault(rebuilt, tool.texFormat, info)) {
        LogNotReadBack(path, *fault, "texture");
        return false;
    }
    if (!WriteWholeFile(path, rebuilt, OpenFailureWords::kCouldnt)) return false;
    ReportWritten(path, "Updated %s with converted TGA image data.\n");
    return true;
}
