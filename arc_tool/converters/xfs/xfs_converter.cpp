#include "arc_tool/converters/xfs/xfs_converter.h"

#include <new>
#include <string_view>

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/xfs/xfs_reader.h"
#include "arc_tool/converters/xfs/xfs_rebuild.h"
#include "arc_tool/converters/xfs/xfs_xml_writer.h"
#include "arc_tool/log.h"
#include "arc_tool/write_run.h"

namespace {

void LogMessages(const XfsMessages& messages) {
    for (const std::string& message : messages) LogMessage("%s", message.c_str());
}

bool WriteSideFiles(const std::string& name, const std::string& ext, const std::string& folder,
                    std::span<const std::uint8_t> data, bool wide) {
    XfsMessages messages;
    XfsDefinitions definitions;
    if (!ReadXfsDefinitions(data, wide, name, definitions, messages)) {
        LogMessages(messages);
        return false;
    }
    const std::vector<std::string> side_files = XfsSideFiles(folder, name, ext);
    const std::string &text_path = side_files[0], &xml_path = side_files[1];
    if (!ClaimSideFiles()) return false;
    // The XML goes to its file as it is made; it is put in place only after the text.
    StreamedFile xml(xml_path, OpenFailureWords::kErrorCouldNot);
    xml.Open();
    const XfsXmlStatus status = WriteXfsXml(
        definitions, data, wide, name, [&xml](std::string_view piece) { return xml.Append(piece); },
        messages);
    LogMessages(messages);
    // Without an XML the conversion fails before the text is written: a text alone would only be
    // named at packing, and ConvertToSideFiles removes the side files of an earlier extraction,
    // which would not match the resource.
    if (status == XfsXmlStatus::kDamaged || (status != XfsXmlStatus::kWritten && !xml.WriteFailed()))
        return false;

    if (!WriteSideFile(text_path, XfsText(definitions), OpenFailureWords::kErrorCouldNot)) return false;
    if (!xml.Finish()) return false;
    SideFileWritten(xml_path);
    ReportWritten(xml_path, "Wrote %s\n");
    return true;
}

// The rebuild takes both side files. Without either the file was not extracted with "-xfs", and
// nothing is said; with one alone its edits would be lost without a word.
// Something at a side file's name that is no file (a folder, a pipe) is named by the reading.
bool BothSideFilesThere(const std::string& path, const std::string& text_path, const std::string& xml_path) {
    const bool text = PathTaken(text_path), xml = PathTaken(xml_path);
    if (text && xml) return true;
    if (text || xml) {
        LogMessage("Warning: %s has no %s beside it, so %s is packed as it was.\n",
                   (text ? text_path : xml_path).c_str(), (text ? xml_path : text_path).c_str(),
                   path.c_str());
    }
    return false;
}

}  // namespace

std::vector<std::string> XfsSideFiles(const std::string& folder, const std::string& name,
                                      const std::string& ext) {
    const std::string base = JoinToolPath(folder, name + "." + ext);
    return {base + ".txt", base + ".xml"};
}

bool ConvertXfsToText(const std::string& name, const std::string& ext, const std::string& folder,
                      std::span<const std::uint8_t> data, const ToolSettings& tool) {
    try {
        return WriteSideFiles(name, ext, folder, data, tool.xfsWideOffsets);
    } catch (const std::bad_alloc&) {
        LogMessage("Error: Not enough memory to convert %s.\n", name.c_str());
        return false;
    }
}

bool ConvertTextToXfs(const std::string& path, const ToolSettings&) {
    try {
        const std::string text_path = path + ".txt", xml_path = path + ".xml";
        if (!BothSideFilesThere(path, text_path, xml_path)) return false;
        // A side file that is there but cannot be read is named by the reading.
        const std::optional<SideText> xml = ReadSideTextBytes(xml_path);
        if (!xml) return false;
        const std::optional<SideText> text = ReadSideTextBytes(text_path);
        if (!text) return false;
        XfsMessages messages;
        const std::optional<XfsRebuilt> rebuilt = RebuildXfs(text->Text(), xml->Text(), path, messages);
        LogMessages(messages);
        if (!rebuilt) return false;
        if (const auto fault = XfsReadBackFault(*rebuilt)) {
            LogNotReadBack(path, *fault, "XFS");
            return false;
        }
        // The values follow the head straight from the buffer they were built in.
        if (!WriteJoinedFile(path, rebuilt->head, rebuilt->values, OpenFailureWords::kErrorCouldNot)) {
            return false;
        }
        ReportWritten(path, "Recreated %s from text file.\n");
        return true;
    } catch (const std::bad_alloc&) {
        LogMessage("Error: Not enough memory to rebuild %s.\n", path.c_str());
        return false;
    }
}
