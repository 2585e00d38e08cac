/*
 * Checks how load_file_names fills app.file_name_catalogue from the catalogue file, and how
 * describe_file labels a path with it. The fixture's load writes the text to file_names_cfg and
 * then loads it, over the empty state that WorkFolderTest resets for each test.
 */
#include "mod_manager/setup/file_name_catalogue.h"

#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

class CatalogueTest : public test::WorkFolderTest {
  protected:
    void load(const std::string& text) {
        write_file(file_names_cfg, text);
        load_file_names();
    }
};

TEST_F(CatalogueTest, KeysAreLowerCasedAndDefaultToTheTavros2Archive) {
    load(
        "# heading without an equals sign\n"
        "Abc.ARC=First Stage\n"
        "007=Intro\n"
        "008=Intro.part\n"
        "=no.key\n"
        "empty.arc=\n"
        "dup.arc=first\n"
        "dup.arc=second\r\n");
    // Lines without "=", an empty key or an empty value are dropped, and keys are lower-cased.
    // "007" is stored as "tavros2.007" while "008", whose value is "Intro.part", keeps its bare
    // key. For "dup.arc" the later line wins and the trailing "\r" is dropped.
    EXPECT_EQ(app.file_name_catalogue, (std::map<std::string, std::string>{{"abc.arc", "First Stage"},
                                                                           {"tavros2.007", "Intro"},
                                                                           {"008", "Intro.part"},
                                                                           {"dup.arc", "second"}}));
}

TEST_F(CatalogueTest, CountersNumberEachTemplateThroughTheFile) {
    // The three "Song !!" values share one counter that rises in file order, 00 to 02, while a
    // different template starts its own at 00.
    load("a.000=Song !!\nb.000=Song !!\nc.000=Song !!\nd.000=TRACK!!\ne.000=A!!B!!\n");
    EXPECT_EQ(app.file_name_catalogue["a.000"], "Song 00");
    EXPECT_EQ(app.file_name_catalogue["b.000"], "Song 01");
    EXPECT_EQ(app.file_name_catalogue["c.000"], "Song 02");
    EXPECT_EQ(app.file_name_catalogue["d.000"], "TRACK00");  // case kept: its own counter
    // Only the first "!!" of a value is numbered.
    EXPECT_EQ(app.file_name_catalogue["e.000"], "A00B!!");
}

TEST_F(CatalogueTest, DescribeFileLabelsKnownNamesOnly) {
    load("Abc.ARC=First Stage\n");
    // The match uses the last path part after either separator, in any case; the label keeps the
    // given text before " : ".
    EXPECT_EQ(describe_file("ABC.arc"), "ABC.arc : First Stage");
    EXPECT_EQ(describe_file("backup\\arc\\Abc.arc"), "backup\\arc\\Abc.arc : First Stage");
    EXPECT_EQ(describe_file("backup/arc/abc.arc"), "backup/arc/abc.arc : First Stage");
    EXPECT_EQ(describe_file("other.arc"), "other.arc");
}

TEST_F(CatalogueTest, MissingFileLeavesTheCatalogueEmpty) {
    load_file_names();
    EXPECT_TRUE(app.file_name_catalogue.empty());
}

}  // namespace
}  // namespace mod_manager
