/*
 * Checks members_lacking, which reads the bin entry from each listed archive copy, measures the
 * member folder against the copy with the fewest members, and names the missing members with their
 * aliases. Copies that cannot be read give no measure at all.
 */
#include "mod_manager/archives/game_bin_copies.h"

#include <filesystem>

#include "afs_tool/ibis_format.h"
#include "mod_manager/tests/work_folder.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

namespace fs = std::filesystem;

const std::string member_folder = "extract/st01/bin/st01.19DDF06A";

// Member i has 100 + 50·i bytes, each of value i; three members weigh 100, 150 and 200 bytes.
std::string bin_of(std::size_t members) {
    std::vector<std::vector<std::uint8_t>> bytes;
    for (std::size_t i = 0; i < members; ++i) bytes.emplace_back(100 + i * 50, static_cast<std::uint8_t>(i));
    const auto bin = afs::build_archive(afs::ArchiveKind::plain_ibis, bytes);
    return std::string(bin.begin(), bin.end());
}

// Archives that hold a bin entry bin\st01, packed by the real ARC tool, and the member folder
// that an extraction of it made.
class GameBinCopiesTest : public test::WorkFolderTest {
  protected:
    void pack(const std::string& archive, const std::string& bin) {
        fs::remove_all("st01");
        write_file("st01/bin/st01.19DDF06A", bin);
        write_file("st01.arc.txt", "bin\\st01.19DDF06A\r\n");
        platform::ChildOptions quiet;
        quiet.out = platform::Output::discard;
        quiet.err = platform::Output::discard;
        platform::run_child({TAVROC_ARC_TOOL, "-c", "-pc", "-txt", "-v", "7", "st01"}, quiet);
        ASSERT_TRUE(exists("st01.arc"));
        // rename does not make the folders it moves into, so the parent is made first.
        fs::create_directories(fs::path(archive).parent_path());
        fs::rename("st01.arc", archive);
    }

    std::vector<std::string> lacking(const std::vector<std::string>& archives) {
        return members_lacking("extract" + sep + "st01" + sep + "bin", archives, aliases);
    }

    afs::AliasCatalogue aliases;
    const std::string game = "game" + sep + "st01.arc";
    const std::string backup = "backup" + sep + "st01.arc";
};

TEST_F(GameBinCopiesTest, AFolderShortOfTheMembersThatEveryCopyHoldsIsNamed) {
    // The alias names member 2 of st01, so the report shows it as LIGHTS.BIN.
    ASSERT_TRUE(afs::read_alias_text("st01.002=Lights\n", aliases).empty());
    pack("game/st01.arc", bin_of(4));
    pack("backup/st01.arc", bin_of(3));
    write_file(member_folder + "/F000.BIN", "a member");
    // A hidden unfinished .new file does not stand in for F001.BIN.
    write_file(member_folder + "/.F001.BIN.4242.1.new", "a member the tool did not finish");

    // The game holds 4 members and the backup 3, so the backup is the measure; with F000 only,
    // F001 and member 2 are lacking: 2 of 3.
    const std::vector<std::string> expected = {
        "ERROR: extract" + sep + "st01" + sep + "bin" + sep +
            "st01.19DDF06A lacks 2 of the 3 members of its bin file in " + backup + ":",
        "F001.BIN (member 1), LIGHTS.BIN (member 2)"};
    EXPECT_EQ(lacking({game, backup}), expected);  // the fewer members of the two copies
    write_file(member_folder + "/F001.BIN", "a member");
    // A lower-case lights.bin satisfies LIGHTS.BIN, so names are matched regardless of case.
    write_file(member_folder + "/lights.bin", "a member");
    EXPECT_EQ(lacking({game, backup}), std::vector<std::string>{});
    // Measured by the game's 4 members alone, F003 is lacking, giving the heading line and the
    // list line.
    EXPECT_EQ(lacking({game}).size(), 2u);  // F003 of the game's copy
}

TEST_F(GameBinCopiesTest, CopiesThatCannotBeReadAreNoMeasure) {
    write_file(member_folder + "/F000.BIN", "a member");
    pack("game/st01.arc", bin_of(3));
    const std::string whole = read_file("game/st01.arc");
    ASSERT_EQ(lacking({game}).size(), 2u);
    // A copy cut by 4 bytes, a file that is no archive and an entry without a member table each
    // fail to read, as does the absent missing.arc; none of them can measure, so nothing is
    // reported.
    for (const char* what :
         {"an archive cut in its entry's bytes", "no archive", "an entry that is no bin file"}) {
        const std::string kind = what;
        if (kind == "an entry that is no bin file") {
            pack("game/st01.arc", "IBIS and no table");
        } else {
            write_file("game/st01.arc",
                       kind == "no archive" ? "not an archive" : whole.substr(0, whole.size() - 4));
        }
        EXPECT_EQ(lacking({game, "missing.arc"}), std::vector<std::string>{}) << what;
    }
}

}  // namespace
}  // namespace mod_manager
