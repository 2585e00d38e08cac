// The extension lists of the games, row by row in load order. Rows with a class name take the
// type hash of that class (the same class the Dragon's Dogma Online list gives for the extension);
// rows with a hash text state it; rows with neither name an extension whose hash we do not know,
// and stay here only to keep each list whole and in order: the loaders pass them over.
#include "arc_tool/extension_table_data.h"

namespace {

// Rows kept packed, several to a line.
// clang-format off
// "-dd": Dragon's Dogma.
constexpr ExtTableRow kDragonsDogmaRows[] = {
    {"hpe"}, {"ccl"}, {"plexp"}, {"ntr"}, {"spkg", "rShaderPackage"}, {"spn"}, {"efs", "rEffectStrip"},
    {"sds"}, {"grw", "rGrassWind"}, {"tmd"}, {"wfp"}, {"qif"}, {"olp", "rOutlineParamList"}, {"rst"},
    {"base"}, {"pci"}, {"fca"}, {"gii", "rGUIIconInfo"}, {"sap"}, {"rnp"}, {"PlDefendParam"}, {"tmn"},
    {"scs"}, {"gr2", "rGrass2"}, {"epv", "rEffectProvider"}, {"pjp"}, {"cpl", "rCameraParamList"},
    {"mss", "rMsgSet"}, {"gce"}, {"lot", "rLayout", "15302EF4"}, {"itl", {}, "157388D3"}, {"nmr"}, {"stq"},
    {"mlm"}, {"nnl"}, {"ocl"}, {"zon", "rZone"}, {"srq"}, {"atr"}, {"spr"}, {"sn2"}, {"statusparam"}, {"jex"},
    {"gui", "rGUI"}, {"PlNeckPos"}, {"rev"}, {"tex", "rTexture", "241F5DEB"},
    {"gmd", "rGUIMessage", "242BB29A"}, {"swm", "rSwingModel"}, {"mrl", "rMaterial"}, {"ssq"}, {"prp"},
    {"e2d", "rEffect2D"}, {"gpl", "rLayoutGroupParamList"}, {"rbd", "rRigidBody"}, {"map"}, {"gop"}, {"equ"},
    {"joblvl"}, {"srd"}, {"gfd", "rGUIFont"}, {"smx"}, {"bll"}, {"qr"}, {"shl", "rShlParamList"}, {"edp"},
    {"esp"}, {"lvl"}, {"vib", "rVibration"}, {"bed"}, {"sms", "rSoundSubMixerSet"}, {"lcm", "rCameraList"},
    {"cql", "rCameraQuakeList"}, {"qsp"}, {"qct"}, {"amr"}, {"stc", "rStarCatalog"}, {"chn"}, {"imx"},
    {"ajp", "rAdjustParam"}, {"oml"}, {"itemlv"}, {"cnsshake"}, {"AIPlActParam"}, {"ist"}, {"msl"}, {"ssc"},
    {"mia"}, {"sdl", "rScheduler"}, {"bmse"}, {"ean", "rEffectAnim"}, {"fpe"}, {"nav", "rNavigationMesh"},
    {"aor"}, {"skl"}, {"geo2", "rGeometry2"}, {"sbc", "rCollision"}, {"fcp"}, {"rdd", "rRagdoll"},
    {"ctc", "rCnsTinyChain"}, {"ahc"}, {"mod", "rModel", "58A15856"}, {"ablparam"}, {"fed"}, {"ik", "rCnsIK"},
    {"bap", "rBowActParamList"}, {"sky", "rSky"}, {"way", "rAIWayPoint"}, {"epd"}, {"hed"},
    {"wep", "rWeatherEffectParam"}, {"shp"}, {"gr2s", "rGrass2Setting"}, {"rpi"}, {"ltg"}, {"qlv"},
    {"sce", "rScenario"}, {"fsm", "rAIFSM"}, {"stp", "rStartPos"}, {"dwm", "rDeformWeightMap"}, {"prt"},
    {"efl", "rEffectList"}, {"cmc"}, {"pcf"}, {"plw"}, {"spl"}, {"stm"}, {"arcs"}, {"ahs", "rAreaHitShape"},
    {"lmt", "rMotionList"}, {"rpn"}, {"rtex", "rRenderTargetTexture"}, {"fbik_human"}, {"eap"}, {"sps"},
    {"qmk"}, {"pcs"}, {"spc"}, {"stg"},
};

// "-rev" and "-rev2": Resident Evil Revelations and Revelations 2; the first rows of "-rehd" and "-dmc4se".
constexpr ExtTableRow kRevelationsRows[] = {
    {"blt"}, {"arg"}, {"fcm"}, {"lvt"}, {"tcm"}, {"scs"}, {"mcm"}, {"cad"}, {"zon", "rZone"},
    {"srqr", "rSoundRequest"}, {"jex"}, {"gui", "rGUI"}, {"rev"}, {"tex", "rTexture", "241F5DEB"},
    {"gmd", "rGUIMessage", "242BB29A"}, {"elt"}, {"mrl", "rMaterial"}, {"ecd"}, {"equ"}, {"gfd", "rGUIFont"},
    {"lar"}, {"lcm", "rCameraList"}, {"glp"}, {"ean", "rEffectAnim"}, {"sdl", "rScheduler"}, {"bmse"},
    {"sbc", "rCollision"}, {"ctc", "rCnsTinyChain"}, {"mod", "rModel", "58A15856"}, {"tca"},
    {"way", "rAIWayPoint"}, {"resmap"}, {"fsm", "rAIFSM"}, {"occ", "rOccluder"}, {"scm"},
    {"efl", "rEffectList"}, {"lmt", "rMotionList"}, {"xsew", "rSoundSourceMSADPCM"}, {"rtx"}, {"dim"},
    {"e2d", "rEffect2D"}, {"arcs"}, {"ppl"}, {"epl"}, {"sbkr", "rSoundBank"}, {"gcd"}, {"cwc"}, {"pfp"},
    {"atp"}, {"swm"},
};

// "-rehd", "-re0": Resident Evil HD, after the Revelations rows.
constexpr ExtTableRow kResidentEvilHdMoreRows[] = {
    {"ccl"}, {"rms"}, {"adr"}, {"aev"}, {"cch"}, {"cci"}, {"ems"}, {"fsp"}, {"rtp"}, {"sst"},
    {"epv", "rEffectProvider"}, {"msd"}, {"msl"}, {"ik", "rCnsIK"}, {"stqr", "rSoundStreamRequest"},
    {"vib", "rVibration"},
};

// "-re5": Resident Evil 5.
constexpr ExtTableRow kResidentEvil5Rows[] = {
    {"ccl"}, {"lom"}, {"hit"}, {"efs", "rEffectStrip"}, {"sds"}, {"rvt"}, {"ase"}, {"oba"}, {"scs"}, {"msg"},
    {"lot", "rLayout", "15302EF4"}, {"stq", {}, "167DBBFF"}, {"los"}, {"lnk", {}, "19A59A91"}, {"nck"},
    {"srq"}, {"glp", {}, "1ED12F1B"}, {"adh"}, {"jex"}, {"rev"}, {"tex", "rTexture", "241F5DEB"}, {"idm"},
    {"lku", {}, "266E8A91"}, {"e2d", "rEffect2D"}, {"equ"}, {"smh"}, {"srd"}, {"cdf"}, {"pth"},
    {"vib", "rVibration"}, {"hkx", {}, "36E29465"}, {"seg"}, {"lcm", "rCameraList"}, {"chn"}, {"ptl"},
    {"egv"}, {"sdl", "rScheduler", "4C0DB839"}, {"mse"}, {"cmi"}, {"mtg"}, {"ean", "rEffectAnim"},
    {"nav", "rNavigationMesh", "4EF19843"}, {"hri"}, {"bfx"}, {"sbc", "rCollision"}, {"shp"}, {"eng"},
    {"aef"}, {"ahc", {}, "5802B3FF"}, {"pos"}, {"bgm", {}, "5898749C"}, {"mod", "rModel", "58A15856"},
    {"way", "rAIWayPoint", "5F36B659"}, {"shw"}, {"lsp", {}, "60DD1B16"}, {"sce", "rScenario", "65B275E5"},
    {"fsm", "rAIFSM", "66B45610"}, {"stp", "rStartPos"}, {"efl", "rEffectList", "6D5AE854"},
    {"ahs", "rAreaHitShape"}, {"cef"}, {"lmt", "rMotionList", "76820D81"}, {"rtex", "rRenderTargetTexture"},
    {"sngw"}, {"spc"},
};

// "-re6": Resident Evil 6.
constexpr ExtTableRow kResidentEvil6Rows[] = {
    {"ccl"}, {"spkg", "rShaderPackage"}, {"efs", "rEffectStrip"}, {"grw", "rGrassWind"}, {"base"},
    {"epv", "rEffectProvider"}, {"lot", "rLayout", "15302EF4"}, {"stq", {}, "167DBBFF"},
    {"zon", "rZone", "1B520B68"}, {"glp", {}, "1ED12F1B"}, {"jex"}, {"tex", "rTexture", "241F5DEB"},
    {"gmd", "rGUIMessage", "242BB29A"}, {"lku", {}, "266E8A91"}, {"prp", {}, "272B80EA"},
    {"mrl", "rMaterial"}, {"e2d", "rEffect2D"}, {"smh"}, {"srd"}, {"lcm", "rCameraList"}, {"bmt"},
    {"sdl", "rScheduler", "4C0DB839"}, {"ean", "rEffectAnim"}, {"nav", "rNavigationMesh", "4EF19843"},
    {"ctc", "rCnsTinyChain"}, {"ahc", {}, "5802B3FF"}, {"mod", "rModel", "58A15856"},
    {"way", "rAIWayPoint", "5F36B659"}, {"fsm", "rAIFSM", "66B45610"}, {"sce", "rScenario", "65B275E5"},
    {"stp", "rStartPos"}, {"occ", "rOccluder"}, {"efl", "rEffectList", "6D5AE854"},
    {"lmt", "rMotionList", "76820D81"}, {"spc"}, {"srq"}, {"sbc", "rCollision"}, {"ida"}, {"sst"}, {"rtx"},
    {"shd"}, {"atk", "rAttackParam"}, {"hgm"}, {"sgt"}, {"mse"},
};

// "-dmc4se": DMC4 Special Edition, after the Revelations rows. "ppv" twice: the second is a duplicate.
constexpr ExtTableRow kDmc4SpecialMoreRows[] = {
    {"pla", {}, "42EA212F"}, {"efs", "rEffectStrip"}, {"stqr", "rSoundStreamRequest"}, {"oggs"}, {"spac"},
    {"dnrs"}, {"plp"}, {"ctn"}, {"dfd"}, {"atk"}, {"vib", "rVibration"}, {"col"}, {"ppv", {}, "7D034656"},
    {"ppt"}, {"ppv", {}, "5DFB617C"}, {"msg"}, {"gii", "rGUIIconInfo"}, {"spk"},
};

// "-dmc4": Devil May Cry 4. "seg.xml " ends with a blank.
constexpr ExtTableRow kDevilMayCry4Rows[] = {
    {"arc"}, {"atk"}, {"ase"}, {"ase.xml"}, {"lcm"}, {"lcm.xml"}, {"cdf"}, {"cdf.xml"}, {"clt"}, {"dae"},
    {"sbc"}, {"idx"}, {"col"}, {"cfg"}, {"dfd"}, {"cam"}, {"e2d"}, {"ean"}, {"efa"}, {"efl"}, {"esd"},
    {"esl"}, {"efs"}, {"evh"}, {"fca"}, {"lge"}, {"rla"}, {"rla.xml"}, {"msg"}, {"mod", {}, "1041BD9E"},
    {"mot"}, {"lmt"}, {"msse"}, {"msse.xml"}, {"nav"}, {"nav.xml"}, {"mod.xml"}, {"nls"},
    {"pla", {}, "3F5955F1"}, {"rts"}, {"rev_win"}, {"rev_win.xml"}, {"rdf"}, {"rut"}, {"rut.xml"}, {"sdl"},
    {"bfx"}, {"shp"}, {"shw"}, {"sif"}, {"sif.xml"}, {"scs"}, {"scs.xml"}, {"scv.xml"}, {"sdc.xml"}, {"sds"},
    {"sds.xml"}, {"equ"}, {"equ.xml"}, {"eng"}, {"eng.xml"}, {"engv"}, {"engv.xml"}, {"spc"}, {"spc.xml"},
    {"srd"}, {"srd.xml"}, {"srq"}, {"srq.xml"}, {"seg"}, {"seg.xml "}, {"sss.xml"}, {"stq"}, {"stq.xml"},
    {"anm"}, {"sprmap"}, {"ssd"}, {"tex", {}, "3CAD8076"}, {"tex2"}, {"rtex"}, {"vib"},
};

// "-dmc4" with duplicates allowed: the pairs shared with other games, three with the empty extension.
constexpr ExtTableRow kDevilMayCry4SharedRows[] = {
    {"bin", {}, "19DDF06A"},     {"", {}, "4D3EDF75"},        {"wmv", {}, "3B1799EF"},
    {"wmv", {}, "3856D990"},     {"mem.wmv", {}, "61F3D9DB"}, {"mem.wmv", {}, "308C9095"},
    {"bin", {}, "7A5DCF86"},     {"", {}, "02D8A847"},        {"", {}, "1D571BA8"},
    {"envw", {}, "28AD352E"},    {"envw", {}, "4B2401B3"},    {"sngw", {}, "3821B94D"},
    {"sngw", {}, "00D223ED"},    {"sew", {}, "61A363D0"},     {"sew", {}, "75B121C0"},
    {"", {}, "004F0120"},
};

// "-lp": Lost Planet.
constexpr ExtTableRow kLostPlanetRows[] = {
    {"tex", {}, "3CAD8076"},
    {"mod", {}, "1041BD9E"},
};

// "-utavro3": Ultimate Brimsel vs Ardanex 3.
constexpr ExtTableRow kUltimateBva3Rows[] = {
    {"tex", "rTexture", "241F5DEB"},
};
// clang-format on

}  // namespace

namespace ext_tables {

// In the loaders, only LoadDragonsDogma reads this list, and LoadAllGames runs it first, so for
// the all-games table its pairs are added before any other game's and win every lookup that later
// rows share. Its rows that state a hash (lot, itl, tex, gmd, mod) are used as given; its other
// rows with a class go through TypeHashOfClassName. Being const, these spans would have internal
// linkage; the extern declarations in the included header keep them visible to the table unit.
const std::span<const ExtTableRow> kDragonsDogma{kDragonsDogmaRows};
// Four loaders read this list before anything else: LoadRevelations, LoadRevelations2,
// LoadResidentEvilHd and LoadDmc4SpecialEdition. The all-games table meets it four times, twice
// through LoadResidentEvilHd and then once each through Revelations and Revelations 2. After the
// first time, each loaded row's extension is already defined. Without duplicates allowed it is
// refused for that; with them allowed its hash is refused. Either way it is refused quietly, and
// no pair is added twice.
const std::span<const ExtTableRow> kRevelations{kRevelationsRows};
// LoadResidentEvilHd loads these rows right after kRevelations, for game numbers 2 and 3 alike.
// Only the four rows with a class (epv, ik, stqr, vib) give a hash. None of those extensions is in
// the Revelations list, so in this game's own table they pass the extension check.
const std::span<const ExtTableRow> kResidentEvilHdMore{kResidentEvilHdMoreRows};
// A row with both a class and a hash, such as {"sdl", "rScheduler", "4C0DB839"}, takes the stated
// text, and RowHashText never hashes its class. Rows with only a hash text, such as {"lnk", {},
// "19A59A91"}, are loaded as stated. In the all-games table these come after the Dragon's Dogma
// and HD lists, so a shared extension like tex is refused unless duplicates are allowed and its
// hash is new.
const std::span<const ExtTableRow> kResidentEvil5{kResidentEvil5Rows};
// Several rows repeat hashes that Resident Evil 5 states, such as stq 167DBBFF, glp 1ED12F1B and
// sdl 4C0DB839. In the all-games table, where this list follows Resident Evil 5, those rows are
// refused even with duplicate extensions allowed, because IsHashDefined runs whatever that setting
// is.
const std::span<const ExtTableRow> kResidentEvil6{kResidentEvil6Rows};
// Seven rows give a hash: pla, efs, stqr, vib, the two ppv rows and gii. Worked case: the first
// ppv adds ("ppv", "7D034656"). The second ppv is refused as a defined extension, unless
// allowDuplicateExt is set. In that case its different hash 5DFB617C passes and the table holds
// two ppv pairs, but ExtToHashText("ppv") still returns 7D034656, the first.
const std::span<const ExtTableRow> kDmc4SpecialMore{kDmc4SpecialMoreRows};
// Only three rows carry a hash: mod 1041BD9E, pla 3F5955F1 and tex 3CAD8076. AddRows passes over
// every other row, so the game 8 table holds three pairs when duplicates are not allowed. In the
// all-games table, mod and tex are already defined by Dragon's Dogma. With duplicates allowed
// their different hashes are added, yet lookups by extension still return the Dragon's Dogma
// hashes.
const std::span<const ExtTableRow> kDevilMayCry4{kDevilMayCry4Rows};
// All sixteen rows state their hash. The empty extension counts as defined while a slot is free,
// and bin, wmv, mem.wmv, envw, sngw and sew each appear twice, so these rows can only go in when
// duplicate extensions are let through. The hash check still applies. HashTextToExt("4D3EDF75")
// then gives the empty extension, so EntryFilePath writes that entry with no dot or extension.
const std::span<const ExtTableRow> kDevilMayCry4Shared{kDevilMayCry4SharedRows};
// The same two pairs the Devil May Cry 4 list states for tex and mod. Game number 10 loads exactly
// these; LoadAllGames does not load this list.
const std::span<const ExtTableRow> kLostPlanet{kLostPlanetRows};
// This list is loaded last in the all-games table. By then Dragon's Dogma has defined both the
// extension tex and the hash 241F5DEB, so the row adds nothing there, whether or not duplicates
// are allowed.
const std::span<const ExtTableRow> kUltimateBva3{kUltimateBva3Rows};

}  // namespace ext_tables
