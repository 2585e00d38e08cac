#include "mod_manager/archives/arc_readback.h"

#include <filesystem>

#include "mod_manager/tests/work_folder.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

namespace fs = std::filesystem;

const std::string listed = "stage\\floor.241F5DEB\r\nbin\\st01.19DDF06A\r\nsky.241F5DEB\r\n";

// The archive st01.arc, packed by the real ARC tool from st01/ in the order of st01.arc.txt.
class ArcReadbackTest : public test::WorkFolderTest {
  protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        write_file("st01/stage/floor.241F5DEB", std::string(5000, 'f'));
        write_file("st01/bin/st01.19DDF06A", "bin file bytes");
        write_file("st01/sky.241F5DEB", "sky");
        write_file("st01.arc.txt", listed);
    }

    void pack() {
        platform::ChildOptions quiet;
        quiet.out = platform::Output::discard;
        quiet.err = platform::Output::discard;
        platform::run_child({TAVROC_ARC_TOOL, "-c", "-pc", "-txt", "-v", "7", "st01"}, quiet);
        ASSERT_TRUE(exists("st01.arc"));
    }
};

TEST_F(ArcReadbackTest, AWholeArchiveWithEveryListedEntryPasses) {
    pack();
    EXPECT_EQ(rebuilt_archive_problem("st01.arc", "st01.arc.txt"), "");
    // Lines the tool reads the same way: a repeated line, an empty one, lower-case hex digits.
    write_file("st01.arc.txt", listed + "\r\nsky.241f5deb\r\nsky.241F5DEB\n");
    EXPECT_EQ(rebuilt_archive_problem("st01.arc", "st01.arc.txt"), "");
}

TEST_F(ArcReadbackTest, DamagedOrIncompleteArchivesFail) {
    pack();
    const std::string whole = read_file("st01.arc");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut in the last entry's bytes", whole.substr(0, whole.size() - 10)},
        {"cut in the entry table", whole.substr(0, 30)},
        {"cut in the header", whole.substr(0, 5)},
        {"empty", ""},
        {"no archive", std::string(4096, 'x')},
        {"big-endian magic", std::string("\0CRA", 4) + whole.substr(4)},
    };
    for (const Case& c : cases) {
        write_file("st01.arc", c.bytes);
        EXPECT_NE(rebuilt_archive_problem("st01.arc", "st01.arc.txt"), "") << c.what;
    }
    EXPECT_NE(rebuilt_archive_problem("missing.arc", "st01.arc.txt"), "");
}

TEST_F(ArcReadbackTest, AListedFileTheToolLeftOutFailsTheArchive) {
    fs::remove("st01/sky.241F5DEB");  // the tool skips a listed file that is missing
    pack();
    EXPECT_EQ(rebuilt_archive_problem("st01.arc", "st01.arc.txt"), "The archive lacks sky.241F5DEB");
    fs::remove("st01.arc.txt");
    EXPECT_NE(rebuilt_archive_problem("st01.arc", "st01.arc.txt"), "");
}

TEST_F(ArcReadbackTest, ExtractionNeedsItsFolderItsTextAndEveryListedPath) {
    pack();
    EXPECT_EQ(extraction_problem("st01.arc", "st01", "st01.arc.txt"), "");
    // A member folder standing where its bin file was counts: the tool cannot write there.
    fs::remove("st01/bin/st01.19DDF06A");
    fs::create_directories("st01/bin/st01.19DDF06A");
    EXPECT_EQ(extraction_problem("st01.arc", "st01", "st01.arc.txt"), "");

    const std::string floor = "st01" + sep + "stage" + sep + "floor.241F5DEB";
    write_file(floor, std::string(4096, 'f'));  // a write that ran out of space
    EXPECT_EQ(extraction_problem("st01.arc", "st01", "st01.arc.txt"), "Cut short: " + floor);
    // Without an archive to compare with, the files' existence is the test.
    EXPECT_EQ(extraction_problem("missing.arc", "st01", "st01.arc.txt"), "");
    fs::remove(floor);
    EXPECT_EQ(extraction_problem("st01.arc", "st01", "st01.arc.txt"), "Missing: " + floor);
    EXPECT_NE(extraction_problem("st01.arc", "st01", "missing.arc.txt"), "");
    write_file("st01.arc.txt", "");  // the text itself ran out of space
    EXPECT_NE(extraction_problem("st01.arc", "st01", "st01.arc.txt"), "");
    EXPECT_NE(extraction_problem("st01.arc", "missing", "st01.arc.txt"), "");
}

}  // namespace
}  // namespace mod_manager
