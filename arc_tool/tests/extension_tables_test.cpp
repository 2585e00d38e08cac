/*
 * Checks the process-wide extension table: duplicate, full and overlong refusals, lookups that
 * fall back to the text given, agreement of the built-in lists with their class names, and what
 * each game's load logs and keeps. The fixture resets ExtSettings and the table around every test
 * and routes log lines into g_messages.
 */
#include "arc_tool/extension_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "arc_tool/extension_table_data.h"
#include "arc_tool/type_hash.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// These are passed to LoadExtTableForGame as plain ints, so the order from kDd = 0 to kNoGame = 13
// must match that function's numbering. kNoGame loads nothing, as its case expects zero pairs and
// no line.
enum Game {
    kDd,
    kDdo,
    kReHd,
    kRe0,
    kRe5,
    kRe6,
    kRev,
    kRev2,
    kDmc4,
    kDmc4Se,
    kLp,
    kUtavro3,
    kAllExt,
    kNoGame
};

std::vector<std::string> g_messages;

class ExtTableTest : public testing::Test {
  protected:
    void SetUp() override {
        ExtSettings() = {};
        ClearExtTable();
        g_messages.clear();
        SetExtTableLog([](const char* text) { g_messages.emplace_back(text); });
    }
    void TearDown() override {
        SetExtTableLog(nullptr);
        ExtSettings() = {};
        ClearExtTable();
    }
    // allowDuplicateExt is set before loading because the duplicate rules are applied as each pair
    // is added. g_messages is cleared so that only this load's lines are compared.
    static void Load(int game, bool allow_duplicates) {
        ExtSettings().allowDuplicateExt = allow_duplicates;
        g_messages.clear();
        LoadExtTableForGame(game);
    }
};

std::string ExtMessage(const std::string& ext) {
    return "Error: Tried to add ext " + ext + " which has already been defined!\n";
}
std::string HashMessage(const std::string& hash) {
    return "Error: Tried to add hash " + hash + " which has already been defined!\n";
}

TEST_F(ExtTableTest, DuplicateExtensionAndHashRules) {
    AddExtHash("abc", "00000001");
    AddExtHash("abc", "00000002");
    AddExtHash("xyz", "00000001");
    // Only abc/00000001 is kept: the second abc is refused as a duplicate extension and xyz as a
    // duplicate hash, each with its own line in that order.
    EXPECT_EQ(ExtPairCount(), 1);
    EXPECT_THAT(g_messages, ElementsAre(ExtMessage("abc"), HashMessage("00000001")));

    // Allowing duplicate extensions still refuses a duplicate hash.
    ExtSettings().allowDuplicateExt = true;
    g_messages.clear();
    AddExtHash("abc", "00000002");
    AddExtHash("abc", "00000001");
    EXPECT_EQ(ExtPairCount(), 2);
    EXPECT_THAT(g_messages, ElementsAre(HashMessage("00000001")));
    EXPECT_EQ(HashTextToExt("00000002"), "abc");
    EXPECT_EQ(ExtToHashText("abc"), "00000001");  // the first pair wins

    // Quiet loading refuses the same pairs without a word.
    ExtSettings() = {.allowDuplicateExt = false, .quietExtLoading = true};
    g_messages.clear();
    AddExtHash("abc", "00000003");
    AddExtHash("new", "00000002");
    EXPECT_EQ(ExtPairCount(), 2);
    EXPECT_THAT(g_messages, IsEmpty());
}

TEST_F(ExtTableTest, EmptyExtensionCountsAsDefined) {
    // The empty text counts as defined before anything is added, so an empty extension is refused
    // like a duplicate unless duplicates are allowed.
    EXPECT_TRUE(IsExtDefined(""));
    EXPECT_TRUE(IsHashDefined(""));
    AddExtHash("", "0000000A");
    EXPECT_EQ(ExtPairCount(), 0);
    EXPECT_THAT(g_messages, ElementsAre(ExtMessage("")));

    ExtSettings().allowDuplicateExt = true;
    AddExtHash("", "0000000A");
    EXPECT_EQ(ExtPairCount(), 1);
    EXPECT_EQ(HashTextToExt("0000000A"), "");
}

// AddClassNameExt derives the hash from the class name (rTexture gives 241F5DEB). A second tex is
// refused even with duplicates allowed.
TEST_F(ExtTableTest, ClassNameRuleRefusesDuplicateExtensionEvenWhenAllowed) {
    ExtSettings().allowDuplicateExt = true;
    AddClassNameExt("rTexture", "tex");
    AddClassNameExt("rModel", "tex");
    EXPECT_EQ(ExtPairCount(), 1);
    EXPECT_EQ(ExtToHashText("tex"), "241F5DEB");
    EXPECT_THAT(g_messages, ElementsAre(ExtMessage("tex")));
}

TEST_F(ExtTableTest, LookupsAreExactAndKeepUnknownText) {
    AddExtHash("tex", "241F5DEB");
    AddExtHash("tex.xml", "11111111");
    EXPECT_EQ(HashTextToExt("241F5DEB"), "tex");
    // Matching is exact and case-sensitive: lower-case or shortened hash text, and "TEX" or "te",
    // miss and come back unchanged.
    EXPECT_EQ(HashTextToExt("241f5deb"), "241f5deb");
    EXPECT_EQ(HashTextToExt("241F5DE"), "241F5DE");
    EXPECT_EQ(ExtToHashText("tex.xml"), "11111111");
    EXPECT_EQ(ExtToHashText("TEX"), "TEX");
    EXPECT_EQ(ExtToHashText("te"), "te");
    EXPECT_TRUE(IsExtDefined("tex"));
    EXPECT_FALSE(IsExtDefined("Tex"));
}

TEST_F(ExtTableTest, FullTableAndOverlongTextsAreRefused) {
    ExtSettings().quietExtLoading = true;  // the refusals below are not duplicate messages
    // Fills every slot with e0, e1, ... paired with HashText(1), HashText(2), ..., so no pair is a
    // duplicate and the table ends exactly full.
    for (int i = 0; i < kExtTableSlots; ++i)
        AddExtHash(std::string("e").append(std::to_string(i)), HashText(i + 1));
    EXPECT_EQ(ExtPairCount(), kExtTableSlots);
    AddExtHash("one_more", "FFFFFFFF");
    EXPECT_EQ(ExtPairCount(), kExtTableSlots);
    EXPECT_EQ(ExtToHashText("one_more"), "one_more");
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("one_more"), std::string::npos);

    ClearExtTable();
    EXPECT_EQ(ExtPairCount(), 0);
    EXPECT_FALSE(IsExtDefined("e0"));
    // Extensions are taken up to 255 characters (256 is refused), and a 9-character hash text is
    // refused, so the count stays at 0 until the 255-character one.
    AddExtHash(std::string(256, 'x'), "00000001");
    AddExtHash("ok", "123456789");
    EXPECT_EQ(ExtPairCount(), 0);
    AddExtHash(std::string(255, 'x'), "00000001");
    EXPECT_EQ(ExtPairCount(), 1);
}

// The lists hold every extension of each game, known hash or not, in load order.
TEST(ExtTableData, ListsAreWholeAndTheirHashesAgree) {
    EXPECT_EQ(ext_tables::kDragonsDogma.size(), 139u);
    EXPECT_EQ(ext_tables::kRevelations.size(), 50u);
    EXPECT_EQ(ext_tables::kResidentEvilHdMore.size(), 16u);
    EXPECT_EQ(ext_tables::kResidentEvil5.size(), 65u);
    EXPECT_EQ(ext_tables::kResidentEvil6.size(), 45u);
    EXPECT_EQ(ext_tables::kDmc4SpecialMore.size(), 18u);
    EXPECT_EQ(ext_tables::kDevilMayCry4.size(), 81u);
    EXPECT_EQ(ext_tables::kDevilMayCry4Shared.size(), 16u);
    EXPECT_EQ(ext_tables::kDragonsDogmaOnline.size(), 408u);

    // The Online list is the reference for class names. operator[] yields an empty name for an
    // extension that list lacks, so any other list naming a class for such an extension fails the
    // check.
    std::map<std::string_view, std::string_view> class_of_ext;
    for (const ClassNameExtRow& row : ext_tables::kDragonsDogmaOnline) class_of_ext[row.ext] = row.className;
    for (auto rows : {ext_tables::kDragonsDogma, ext_tables::kRevelations, ext_tables::kResidentEvilHdMore,
                      ext_tables::kResidentEvil5, ext_tables::kResidentEvil6, ext_tables::kDmc4SpecialMore,
                      ext_tables::kDevilMayCry4, ext_tables::kDevilMayCry4Shared, ext_tables::kLostPlanet,
                      ext_tables::kUltimateBva3}) {
        for (const ExtTableRow& row : rows) {
            SCOPED_TRACE(std::string(row.ext));
            if (!row.className.empty()) {
                EXPECT_EQ(class_of_ext[row.ext], row.className);
            }
            // Where a row has both, its hash must be the type hash of its class name.
            if (!row.className.empty() && !row.hashText.empty()) {
                EXPECT_EQ(HashText(TypeHashOfClassName(row.className)), row.hashText);
            }
            // Parsing the hash and printing it again with HashText must give the same text, so
            // every list writes hashes in HashText's own form.
            if (!row.hashText.empty()) {
                const auto value =
                    static_cast<std::uint32_t>(std::stoul(std::string(row.hashText), nullptr, 16));
                EXPECT_EQ(HashText(value), row.hashText);
            }
        }
    }
}

struct LoadCase {
    int game;
    bool allowDuplicates;
    int pairs;  // pairs with a known hash that the duplicate rules keep
    std::vector<std::string> messages;
};

TEST_F(ExtTableTest, EachGameLogsItsLinesAndKeepsItsPairs) {
    const std::string dd = "Loaded Dragon's Dogma extensions.\n";
    const std::string hd = "Loaded Resident Evil HD extensions.\n";
    const std::string re5 = "Loaded Resident Evil 5 extensions.\n";
    const std::string re6 = "Loaded Resident Evil 6 extensions.\n";
    const std::string rev = "Loaded Resident Evil Revelations extensions.\n";
    const std::string rev2 = "Loaded Resident Evil Revelations 2 extensions.\n";
    const std::string dmc4 = "Loaded Devil May Cry 4 extensions.\n";
    const std::string shared = "Loading shared Devil May Cry 4 extensions.\n";
    const std::string ub3 = "Loaded Ultimate Brimsel vs Ardanex 3 extensions.\n";
    // kReHd and kRe0 load the same HD list and log the same line. With duplicates allowed, Devil
    // May Cry 4 first loads its 16 shared pairs and logs that before its own line, so its 3 pairs
    // become 19. kAllExt logs one line per list it loads, HD twice, and no duplicate lines.
    const LoadCase cases[] = {
        {kDd, false, 50, {dd}},
        {kDdo, false, 408, {"Loaded Dragon's Dogma Online extensions.\n"}},
        {kReHd, false, 25, {hd}},
        {kRe0, false, 25, {hd}},
        {kRe5, false, 27, {re5}},
        {kRe6, false, 30, {re6}},
        {kRev, false, 21, {rev}},
        {kRev2, false, 21, {rev2}},
        {kDmc4, false, 3, {dmc4}},
        {kDmc4, true, 19, {shared, dmc4}},
        {kDmc4Se, false, 27, {ExtMessage("ppv"), "Loaded DMC4 Special Edition extensions.\n"}},
        {kDmc4Se, true, 28, {"Loaded DMC4 Special Edition extensions.\n"}},
        {kLp, false, 2, {"Loaded Lost Planet extensions.\n"}},
        {kUtavro3, false, 1, {ub3}},
        {kAllExt, false, 65, {dd, hd, hd, re5, re6, rev, rev2, dmc4, ub3}},
        {kAllExt, true, 83, {dd, hd, hd, re5, re6, rev, rev2, shared, dmc4, ub3}},
        {kNoGame, false, 0, {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.game << " duplicates " << c.allowDuplicates);
        // Each case is reset because loading kAllExt turns quiet loading on, which would otherwise
        // silence duplicate lines in later cases.
        ExtSettings() = {};
        Load(c.game, c.allowDuplicates);
        EXPECT_EQ(ExtPairCount(), c.pairs);
        EXPECT_THAT(g_messages, ElementsAreArray(c.messages));
    }
}

TEST_F(ExtTableTest, DragonsDogmaMapsItsConverterTypes) {
    Load(kDd, false);
    const std::pair<const char*, const char*> pairs[] = {
        {"241F5DEB", "tex"}, {"242BB29A", "gmd"}, {"58A15856", "mod"},
        {"157388D3", "itl"}, {"15302EF4", "lot"},
    };
    for (const auto& [hash, ext] : pairs) {
        EXPECT_EQ(HashTextToExt(hash), ext);
        EXPECT_EQ(ExtToHashText(ext), hash);
    }
    EXPECT_EQ(ExtToHashText("TEX"), "TEX");
    EXPECT_EQ(HashTextToExt("0BADF00D"), "0BADF00D");
}

TEST_F(ExtTableTest, OnlineTableHashesClassNames) {
    Load(kDdo, false);
    EXPECT_EQ(ExtToHashText("cdt"), "785E6622");
    EXPECT_EQ(HashTextToExt("785E6622"), "cdt");
    EXPECT_EQ(HashTextToExt("241F5DEB"), "tex");
}

TEST_F(ExtTableTest, DevilMayCry4UsesItsOwnTypes) {
    for (int game : {kDmc4, kLp}) {
        Load(game, false);
        // Devil May Cry 4 and Lost Planet share tex and mod hashes, and Dragon's Dogma's tex hash
        // stays unknown for both.
        EXPECT_EQ(HashTextToExt("3CAD8076"), "tex");
        EXPECT_EQ(HashTextToExt("1041BD9E"), "mod");
        EXPECT_EQ(HashTextToExt("241F5DEB"), "241F5DEB");
    }
    Load(kDmc4, false);
    EXPECT_EQ(HashTextToExt("4D3EDF75"), "4D3EDF75");  // shared pairs need duplicates allowed
}

TEST_F(ExtTableTest, DevilMayCry4SharedPairsWithEmptyExtension) {
    // The shared pairs carry an empty extension, which counts as already defined, so they load
    // only with duplicates allowed. Each of these hashes then maps to "".
    Load(kDmc4, true);
    for (const char* hash : {"4D3EDF75", "02D8A847", "1D571BA8", "004F0120"})
        EXPECT_EQ(HashTextToExt(hash), "");
    EXPECT_EQ(HashTextToExt("3856D990"), "wmv");
    // wmv maps back to 3B1799EF, an earlier pair, while the later pair's 3856D990 still maps to
    // wmv: each hash finds its own pair, but an extension finds its first.
    EXPECT_EQ(ExtToHashText("wmv"), "3B1799EF");
    EXPECT_EQ(ExtToHashText("bin"), "19DDF06A");
}

TEST_F(ExtTableTest, SpecialEditionSecondPpvNeedsDuplicates) {
    Load(kDmc4Se, false);
    EXPECT_EQ(HashTextToExt("7D034656"), "ppv");
    EXPECT_EQ(HashTextToExt("5DFB617C"), "5DFB617C");
    EXPECT_EQ(HashTextToExt("42EA212F"), "pla");

    Load(kDmc4Se, true);
    EXPECT_EQ(HashTextToExt("7D034656"), "ppv");
    EXPECT_EQ(HashTextToExt("5DFB617C"), "ppv");
    EXPECT_EQ(ExtToHashText("ppv"), "7D034656");
}

TEST_F(ExtTableTest, AllGamesLoadQuietlyAndFirstPairsWin) {
    Load(kAllExt, false);
    EXPECT_TRUE(ExtSettings().quietExtLoading);
    // Dragon's Dogma loads first, so its tex pair holds and Devil May Cry 4's tex is refused
    // without duplicates.
    EXPECT_EQ(ExtToHashText("tex"), "241F5DEB");
    EXPECT_EQ(HashTextToExt("3CAD8076"), "3CAD8076");  // Devil May Cry 4's tex came too late
    EXPECT_EQ(HashTextToExt("19A59A91"), "lnk");       // from Resident Evil 5
    EXPECT_EQ(HashTextToExt("167DBBFF"), "stqr");      // Resident Evil HD came before 5's "stq"

    Load(kAllExt, true);
    EXPECT_EQ(ExtToHashText("tex"), "241F5DEB");
    EXPECT_EQ(HashTextToExt("3CAD8076"), "tex");
    EXPECT_EQ(HashTextToExt("004F0120"), "");
}

}  // namespace
