// The XFS converter's file layer: side files beside the entry or the input, what is left after a
// failure, and the rebuild's replacement of the listed file.
#include <gtest/gtest.h>

#include <algorithm>

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/xfs/tests/xfs_test_files.h"
#include "arc_tool/converters/xfs/xfs_converter.h"
#include "arc_tool/tests/tool_test_support.h"
#include "arc_tool/write_run.h"
#include "platform/tests/file_size_limit.h"

namespace {

using namespace xfs_test;
namespace fs = std::filesystem;

// Each helper captures stdout around one converter call, so a test can compare the exact log lines
// the conversion printed.
class XfsConverterFiles : public ToolTest {
  protected:
    // Calls the converter directly, with no run around it, so side files of an earlier run are not
    // removed. result may be null when the outcome does not matter.
    std::string ToText(const std::string& name, const std::string& ext, const std::string& folder,
                       const std::vector<std::uint8_t>& data, bool* result = nullptr) {
        testing::internal::CaptureStdout();
        const bool converted = ConvertXfsToText(name, ext, folder, data, Tool());
        if (result) *result = converted;
        return testing::internal::GetCapturedStdout();
    }
    // As extraction runs it: for the resource folder\name.ext, through ConvertToSideFiles in a run
    // that removes the side files of an earlier run when the converter refuses the resource.
    std::string ToTextFiles(const std::string& name, const std::string& ext, const std::string& folder,
                            const std::vector<std::uint8_t>& data, bool* result) {
        testing::internal::CaptureStdout();
        WriteRun run(WriteRun::StaleSideFiles::kRemove);
        *result = ConvertToSideFiles(JoinToolPath(folder, name + "." + ext), XfsSideFiles(folder, name, ext),
                                     [&] { return ConvertXfsToText(name, ext, folder, data, Tool()); });
        // Commit comes before the capture ends, so whatever the run logs on committing lands in
        // the returned text.
        run.Commit();
        return testing::internal::GetCapturedStdout();
    }
    std::string ToXfs(const std::string& path, bool* result) {
        testing::internal::CaptureStdout();
        *result = ConvertTextToXfs(path, Tool());
        return testing::internal::GetCapturedStdout();
    }
    static std::vector<std::string> FilesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Sorted so that directory order does not affect the comparisons.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(XfsConverterFiles, SideFilesAreNamedByEntryAndExtensionAndRebuildTheEntry) {
    const std::vector<std::uint8_t> data = Build(RichFile(15));
    fs::create_directories("out/sub");
    bool converted = false;
    // The name holds a folder, so the side files land in out/sub. Only the XML's writing is
    // logged, although a .txt is written too.
    const std::string log = ToText("sub\\foo", "9A8B7C6D", "out", data, &converted);
    EXPECT_TRUE(converted);
    EXPECT_EQ(log, "Wrote out\\sub\\foo.9A8B7C6D.xml\n");
    EXPECT_EQ(FilesIn("out/sub"), (std::vector<std::string>{"foo.9A8B7C6D.txt", "foo.9A8B7C6D.xml"}));

    // The listed file is rebuilt from its side files; here an old, different file stands there.
    WriteBytes("out/sub/foo.9A8B7C6D", {'X', 'F', 'S', 0});
    EXPECT_EQ(ToXfs("out\\sub\\foo.9A8B7C6D", &converted),
              "Recreated out\\sub\\foo.9A8B7C6D from text file.\n");
    EXPECT_TRUE(converted);
    // The rebuilt bytes equal the original build, so the side files carried everything the file
    // holds.
    EXPECT_EQ(ReadBytes("out/sub/foo.9A8B7C6D"), data);
    // Three files: both side files and the rebuilt entry.
    EXPECT_EQ(FilesIn("out/sub").size(), 3u);
}

TEST_F(XfsConverterFiles, SingleFileModeWritesBesideTheInput) {
    fs::create_directories("in");
    bool converted = false;
    // An empty folder puts the side files next to in/thing.
    ToText("in/thing", "xfs", "", Build(RichFile(6)), &converted);
    EXPECT_TRUE(converted);
    EXPECT_EQ(FilesIn("in"), (std::vector<std::string>{"thing.xfs.txt", "thing.xfs.xml"}));
}

TEST_F(XfsConverterFiles, DamagedFileLeavesNoSideFiles) {
    std::vector<std::uint8_t> data = Build(RichFile(15));
    // Cutting the last three bytes leaves the values running past the end.
    data.erase(data.end() - 3, data.end());
    bool converted = true;
    const std::string log = ToText("foo", "xfs", "", data, &converted);
    EXPECT_FALSE(converted);
    EXPECT_EQ(log.rfind("Error: XFS file foo is damaged: the values run past the end of the file", 0), 0u)
        << log;
    // One newline: the error is the whole log, with no Wrote line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists("foo.xfs.txt"));
    EXPECT_FALSE(fs::exists("foo.xfs.xml"));
}

// A text without its XML could not be packed: neither is written, and an old XML goes.
TEST_F(XfsConverterFiles, ValuesWithoutXmlFormWriteNoTextAndRemoveAnOldXml) {
    File file;
    file.structs = {{1, 0, {{"q", kQuaternion}}}};
    file.values = Values().Root([](Values& v) { v.U32(1).F32(0).F32(0).F32(0).F32(1); }).data;
    WriteBytes("foo.xfs.xml", {'o', 'l', 'd'});
    bool converted = true;
    // Goes through ToTextFiles, so the refused conversion removes the old XML and says so.
    const std::string log = ToTextFiles("foo", "xfs", "", Build(file), &converted);
    EXPECT_FALSE(converted);
    EXPECT_EQ(log,
              "Error: Unsupported XFS variable type \"quaternion\" in file foo at position 76\n"
              "Removed foo.xfs.xml, a side file of an earlier run: foo.xfs was not converted.\n");
    EXPECT_FALSE(fs::exists("foo.xfs.txt"));
    EXPECT_FALSE(fs::exists("foo.xfs.xml"));
}

TEST_F(XfsConverterFiles, FailedRebuildLeavesTheListedFileAsItWas) {
    const std::vector<std::uint8_t> data = Build(RichFile(265));
    ToText("foo", "xfs", "", data);
    const std::vector<std::uint8_t> old = {'X', 'F', 'S', 0, 1, 2, 3};
    WriteBytes("foo.xfs", old);
    std::string xml = ReadText("foo.xfs.xml");
    // Turning the first <u8 element into <s8 makes it disagree with its member's type, so packing
    // must fail.
    xml.replace(xml.find("<u8 "), 4, "<s8 ");
    WriteBytes("foo.xfs.xml", std::vector<std::uint8_t>(xml.begin(), xml.end()));
    bool converted = true;
    EXPECT_EQ(
        ToXfs("foo.xfs", &converted),
        "Error: foo.xfs.xml, element u8: a <s8> element where the member is of type u8. The XFS stays as it "
        "was.\n");
    EXPECT_FALSE(converted);
    // The old bytes survive because a failed rebuild does not touch the listed file.
    EXPECT_EQ(ReadBytes("foo.xfs"), old);

    // One side file alone is named; without side files nothing is said.
    fs::remove("foo.xfs.txt");
    EXPECT_EQ(ToXfs("foo.xfs", &converted),
              "Warning: foo.xfs.xml has no foo.xfs.txt beside it, so foo.xfs is packed as it was.\n");
    EXPECT_FALSE(converted);
    fs::remove("foo.xfs.xml");
    EXPECT_EQ(ToXfs("foo.xfs", &converted), "");
    EXPECT_FALSE(converted);
    // Only the listed file is left.
    EXPECT_EQ(FilesIn("."), (std::vector<std::string>{"foo.xfs"}));
}

#ifndef _WIN32
// Runs only outside Windows, with a file size limit of 1,500,000 bytes that the XML of LargeFile
// outgrows.
TEST_F(XfsConverterFiles, XmlThatDoesNotFitLeavesNoCutFile) {
    const std::vector<std::uint8_t> data = Build(LargeFile());
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    for (const bool had_old : {false, true}) {
        SCOPED_TRACE(had_old ? "over an old XML" : "new XML");
        fs::remove_all("out");
        fs::create_directories("out");
        // The second pass puts an old XML in place to see that it is kept rather than cut.
        if (had_old) WriteBytes("out/foo.xfs.xml", old);
        bool converted = true;
        std::string log;
        {
            // The XML is written in pieces; the second does not fit.
            const platform::test_support::FileSizeLimit limit(1500000);
            log = ToText("foo", "xfs", "out", data, &converted);
        }
        EXPECT_FALSE(converted);
        EXPECT_EQ(log, "Error: Couldn't write out\\foo.xfs.xml: File too large\n");
        // The text side file is written in full. Without an old XML there is none; otherwise the
        // XML is still the old three bytes.
        EXPECT_EQ(FilesIn("out"), had_old ? (std::vector<std::string>{"foo.xfs.txt", "foo.xfs.xml"})
                                          : (std::vector<std::string>{"foo.xfs.txt"}));
        if (had_old) {
            EXPECT_EQ(ReadBytes("out/foo.xfs.xml"), old);
        }
    }
    // Without the limit the same file converts.
    bool converted = false;
    EXPECT_EQ(ToText("foo", "xfs", "out", data, &converted), "Wrote out\\foo.xfs.xml\n");
    EXPECT_TRUE(converted);
    // Over 3,000,000 bytes, twice the limit, so the limited runs above did fail partway through
    // the XML.
    EXPECT_GT(fs::file_size("out/foo.xfs.xml"), 3000000u);
}
#endif

}  // namespace
