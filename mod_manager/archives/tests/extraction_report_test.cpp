/*
 * Checks extraction_errors, which keeps from an extraction tool's output only the error lines that
 * still matter for a work folder, and lines_holding, which picks lines by a word.
 */
#include "mod_manager/archives/extraction_report.h"

#include <filesystem>

#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

class ExtractionReportTest : public test::WorkFolderTest {};

// The tool names entries with "\" after the folder it was given; a bin entry at whose name a
// member folder stands is the only entry that may lack its file.
TEST_F(ExtractionReportTest, OnlyBinEntriesWithTheirMemberFolderAreLeftOut) {
    // q.00000001 stands as a member folder under bin; r.00000002 is a folder outside bin, so it
    // never counts as a member folder.
    std::filesystem::create_directories("x/a/bin/q.00000001");
    std::filesystem::create_directories("x/a/r.00000002");
    const std::string a = "x" + sep + "a";
    struct Case {
        std::string output;
        std::vector<std::string> errors;
    };
    const std::string no_file = " has no file: packing " + a + " would leave that entry out.";
    const std::string order =
        "Error: The file order was not written to x/a.arc.txt, as it would name entries that have no file.";
    // Traced: no Error lines give nothing; an open failure for bin\q is dropped, CRLF or not; a
    // "/" form yields nothing; a no-file line for bin\q takes the order line with it; r and
    // bin\gone stay; a write failure stays even for bin\q; a lone order line stays.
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
    for (const Case& c : cases) EXPECT_EQ(extraction_errors(c.output, a), c.errors) << c.output;
}

TEST(ExtractionSummary, LinesHoldingTheWordAsFindShowsThem) {
    // Lines split on "\n" lose a trailing "\r", and a last line with no line end still counts.
    EXPECT_EQ(lines_holding("Wrote a\r\nExtracted 2 files.\r\nProcess complete.\nExtracted", "Extracted"),
              (std::vector<std::string>{"Extracted 2 files.", "Extracted"}));
}

}  // namespace
}  // namespace mod_manager
