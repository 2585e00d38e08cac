/*
 * Tests BinMembers::built_from, which decides whether a bin file was packed from a member folder,
 * and member_numbers_in, which maps a folder's files to member numbers. The fixture builds bin
 * files with afs::build_archive. It loads an alias line for st01's member 002, so LIGHTS.BIN
 * counts as the third member. Each case rewrites the member folder from scratch and compares the
 * verdict. Every case runs for both archive kinds.
 */
#include "mod_manager/archives/bin_members.h"

#include "afs_tool/ibis_format.h"
#include "mod_manager/tests/work_folder.h"

namespace mod_manager {
namespace {

// Member folders read as the AFS/IBIS tool reads them when it packs them: names to numbers.
class BinMembersTest : public test::WorkFolderTest {
  protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        // read_alias_text returns the problems it found; an empty list means the line was taken.
        ASSERT_TRUE(afs::read_alias_text("st01.002=Lights\n", aliases).empty());
    }

    // Writes temp.bin, its members holding the given strings in order.
    void write_bin(afs::ArchiveKind kind, const std::vector<std::string>& members) {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const std::string& m : members) bytes.emplace_back(m.begin(), m.end());
        const auto archive = afs::build_archive(kind, bytes);
        write_file("temp.bin", std::string(archive.begin(), archive.end()));
    }

    bool built_from_folder() const { return BinMembers("temp.bin", folder, aliases).built_from(folder); }

    afs::AliasCatalogue aliases;
    // The name has the archive form NAME.HEX. A folder without that form is refused (see "members"
    // below).
    const std::string folder = "st01.19DDF06A";
};

TEST_F(BinMembersTest, EveryMemberNeedsAFileAtItsNumberWithTheSameBytes) {
    struct Case {
        const char* folder_holds;
        std::vector<std::pair<std::string, std::string>> files;
        bool built_from;
    };
    const std::vector<std::pair<std::string, std::string>> whole = {
        {"F000.BIN", "first"}, {"f001.bin", "second"}, {"LIGHTS.BIN", "third"}};
    // Names match in any case, and files of no number are ignored ("notes.txt", "FLOOR -
    // Copy.BIN"). A member is missing if it is found only under a hidden ".new" name or a name of
    // no number, or if its bytes differ. Two files for number 2 (LIGHTS.BIN and F002.TXT) fail,
    // and so does a file for a number past the bin file's three members.
    const Case cases[] = {
        {"every member at its number", whole, true},
        {"the members and files of the player's",
         {whole[0], whole[1], whole[2], {"notes.txt", "first"}, {"FLOOR - Copy.BIN", "second"}},
         true},
        {"a member only as the hidden new file of a stopped tool",
         {whole[0], whole[1], {".LIGHTS.BIN.4242.2.new", "third"}},
         false},
        {"a member's bytes under a name of no number",
         {whole[0], whole[1], {"lights copy.bin", "third"}},
         false},
        {"a member whose bytes differ", {whole[0], whole[1], {"LIGHTS.BIN", "thirds"}}, false},
        {"two files of one number", {whole[0], whole[1], whole[2], {"F002.TXT", "third"}}, false},
        {"a number the bin file does not hold",
         {whole[0], whole[1], whole[2], {"F003.BIN", "fourth"}},
         false},
    };
    for (const auto kind : {afs::ArchiveKind::plain_ibis, afs::ArchiveKind::ibis_afs}) {
        write_bin(kind, {"first", "second", "third"});
        for (const Case& c : cases) {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            for (const auto& [name, bytes] : c.files) write_file(folder + "/" + name, bytes);
            EXPECT_EQ(built_from_folder(), c.built_from) << c.folder_holds;
        }
    }
    // The folder still holds the last case's files, F000, f001, LIGHTS and F003, so the numbers
    // are 0 to 3.
    EXPECT_EQ(member_numbers_in(folder, aliases), (std::set<std::int32_t>{0, 1, 2, 3}));
}

TEST_F(BinMembersTest, ACutOrMissingBinFileOrAFolderOfNoArchiveNameIsNoMatch) {
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"F000.BIN", "first"}, {"F001.BIN", "second"}, {"LIGHTS.BIN", "third"}}) {
        write_file(folder + "/" + name, bytes);
        write_file("members/" + name, bytes);
    }
    write_bin(afs::ArchiveKind::plain_ibis, {"first", "second", "third"});
    EXPECT_TRUE(built_from_folder());
    // The same files in a folder named "members" do not match.
    EXPECT_FALSE(BinMembers("temp.bin", "members", aliases).built_from("members"));  // the tool refuses it
    const std::string whole = read_file("temp.bin");
    // A bin file two bytes short is no match, and neither is a missing one.
    write_file("temp.bin", whole.substr(0, whole.size() - 2));
    EXPECT_FALSE(built_from_folder());
    std::filesystem::remove("temp.bin");
    EXPECT_FALSE(built_from_folder());
}

}  // namespace
}  // namespace mod_manager
