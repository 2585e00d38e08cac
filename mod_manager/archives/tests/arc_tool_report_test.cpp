/*
 * Tests the readers of the ARC tool's printed output. extraction_errors keeps the lines of an
 * extraction that matter for one folder, and rebuild_errors picks out the failure lines of packing
 * output. shown_tool_errors caps a list of errors for display, and lines_holding pulls out summary
 * lines. Each test passes literal output and compares the lines returned. The extraction test
 * first makes folders on disk, because whether a line counts there depends on what stands at the
 * entry's path.
 */
#include "mod_manager/archives/arc_tool_report.h"

#include <filesystem>

#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

class ExtractionReportTest : public test::WorkFolderTest {};

// The tool names entries with "\" after the folder it was given; a bin entry at whose name a
// member folder stands is the only entry that may lack its file.
TEST_F(ExtractionReportTest, OnlyBinEntriesWithTheirMemberFolderAreLeftOut) {
    // A member folder stands at the bin entry bin/q.00000001, so the tool's refusal to write there
    // is expected. r.00000002 is a folder at an entry outside bin, so refusals about it still
    // count.
    std::filesystem::create_directories("x/a/bin/q.00000001");
    std::filesystem::create_directories("x/a/r.00000002");
    const std::string a = "x" + sep + "a";
    struct Case {
        std::string output;
        std::vector<std::string> errors;
    };
    // no_file and order build the tool's two lines for an entry that has no file. The order line
    // follows the no_file lines it is about.
    const std::string no_file = " has no file: packing " + a + " would leave that entry out.";
    const std::string order =
        "Error: The file order was not written to x/a.arc.txt, as it would name entries that have no file.";
    // The cases show what is dropped and what is kept. Lines naming written files and the count
    // are dropped. "\r\n" endings and "/" in place of "\" still match the bin entry. An open
    // refusal for bin/gone is kept, since no folder stands there. A failed write ("Couldn't
    // write") is kept even for q. The order line is dropped only when the no_file line before it
    // was dropped too.
    const Case cases[] = {
        {"Wrote x/a\\p.00000001 (copied)\nExtracted 2 files.\n", {}},
        {"Error: Couldn't open " + a + "\\bin\\q.00000001 for writing.\r\nExtracted 2 files.\r\n", {}},
        {"Error: Couldn't open x/a/bin/q.00000001 for writing.\n", {}},
        {"Error: " + a + "\\bin\\q.00000001" + no_file + "\n" + order + "\n", {}},
        {"Error: Couldn't open " + a + "\\r.00000002 for writing.\n",
         {"Error: Couldn't open " + a + "\\r.00000002 for writing."}},
        {"Error: Couldn't open " + a + "\\bin\\gone.00000001 for writing.\n",
         {"Error: Couldn't open " + a + "\\bin\\gone.00000001 for writing."}},
        {"Error: Couldn't write " + a + "\\bin\\q.00000001: No space left on device\n",
         {"Error: Couldn't write " + a + "\\bin\\q.00000001: No space left on device"}},
        {"Error: " + a + "\\r.00000002" + no_file + "\n" + order + "\n",
         {"Error: " + a + "\\r.00000002" + no_file, order}},
        {order + "\n", {order}},
    };
    // The tool output is printed on failure to name the case.
    for (const Case& c : cases) EXPECT_EQ(extraction_errors(c.output, a), c.errors) << c.output;
}

// What the tool prints while it packs: only its lines about what it could not pack count.
TEST(RebuildReport, ErrorsAndListedFilesLeftOutAreTheToolsLinesOfAFailure) {
    // This line does not begin with "Error:", yet it is expected among the errors.
    const std::string skipped =
        "Couldn't open x/a\\b.00000001 for reading during text processing. Skipping file.";
    const std::string refused =
        "Error: The extension of x/a\\c.tex is neither a type hash nor in the extension table. Skipping it.";
    const std::string output =
        "Text file loaded.\r\n" + skipped + "\r\nProcessing files for archive.\r\n" + refused +
        "\r\nx/a\\d.00000001 (compressed)\r\nWarning: Compressed size and real size is the "
        "same for x/a\\d.00000001.\r\nError: Couldn't open x/a\\e.00000001 for reading.";
    // "Text file loaded", "Processing", "(compressed)" and the "Warning:" line are dropped. The
    // last line counts without a line ending.
    EXPECT_EQ(
        rebuild_errors(output),
        (std::vector<std::string>{skipped, refused, "Error: Couldn't open x/a\\e.00000001 for reading."}));
    // The output of a rebuild that succeeded yields no lines.
    EXPECT_EQ(rebuild_errors("x.arc created with 2 files. All files compressed.\n"),
              std::vector<std::string>{});
}

TEST(ToolErrorsShown, TheFirstTenThenACountOfTheRest) {
    std::vector<std::string> errors;
    // Thirteen numbered errors. Lists of 0, 1 and 10 come back unchanged, and the full list is cut
    // to ten plus a count of the 3 left out.
    for (int i = 1; i <= 13; ++i) errors.push_back("Error: " + std::to_string(i));
    for (const std::size_t count : {0u, 1u, 10u}) {
        const std::vector<std::string> some(errors.begin(),
                                            errors.begin() + static_cast<std::ptrdiff_t>(count));
        EXPECT_EQ(shown_tool_errors(some), some);
    }
    std::vector<std::string> expected(errors.begin(), errors.begin() + 10);
    expected.push_back("... and 3 more.");
    EXPECT_EQ(shown_tool_errors(errors), expected);
}

TEST(ExtractionSummary, LinesHoldingTheWordAsFindShowsThem) {
    // Both "\r\n" and "\n" end a line, and a final line without an ending is still returned.
    EXPECT_EQ(lines_holding("Wrote a\r\nExtracted 2 files.\r\nProcess complete.\nExtracted", "Extracted"),
              (std::vector<std::string>{"Extracted 2 files.", "Extracted"}));
}

}  // namespace
}  // namespace mod_manager
