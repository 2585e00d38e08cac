/*
 * Turns the argument list into the process-wide tool settings and runs the chosen mode. RunTessary
 * resets the settings and lets ParseArguments fill them from the option table while it collects up
 * to two names. It then opens the log, loads the chosen game's extension table and dispatches by
 * mode to single-file handling, extraction, creation, listing or help. ApplyDefaultSettings runs
 * at most once per run and ends with ApplyModeDefaults, which fills the platform and compression
 * for archive modes only. Single-file handling calls ApplyModeDefaults again when HandleSingleFile
 * returns false.
 */
#include "arc_tool/command_line.h"

#include <array>
#include <string_view>

#include "arc_tool/creation.h"
#include "arc_tool/extension_tables.h"
#include "arc_tool/extraction.h"
#include "arc_tool/log.h"
#include "arc_tool/log_file_use.h"
#include "arc_tool/single_file.h"
#include "arc_tool/stage_rename.h"
#include "arc_tool/text_bytes.h"
#include "arc_tool/tool_settings.h"
#include "platform/platform.h"

namespace {

using Setter = void (*)(ToolSettings&);

// One option: its spelling and the function that sets its fields in the settings.
struct OptionRow {
    std::string_view name;
    Setter apply;
};

// Options compare case-insensitively; the first row that matches applies. "-v" and "-tostage"
// take the next argument and are handled apart.
constexpr std::array<OptionRow, 50> kOptions = {{
    {"-x", [](ToolSettings& t) { t.mode = kModeExtract; }},
    {"-c", [](ToolSettings& t) { t.mode = kModeCreate; }},
    {"-l", [](ToolSettings& t) { t.mode = kModeList; }},
    {"-h", [](ToolSettings& t) { t.mode = kModeHelp; }},
    {"-?", [](ToolSettings& t) { t.mode = kModeHelp; }},
    {"-txt", [](ToolSettings& t) { t.useFileOrderText = true; }},
    {"-nocomp", [](ToolSettings& t) { t.compressionOn = false; }},
    {"-nocompress", [](ToolSettings& t) { t.compressionOn = false; }},
    {"-alwayscomp", [](ToolSettings& t) { t.alwaysCompress = true; }},
    {"-alwayscompress", [](ToolSettings& t) { t.alwaysCompress = true; }},
    {"-xbox", [](ToolSettings& t) { t.platform = kPlatformXbox, t.compressionType = kCompressionXmem; }},
    {"-pc", [](ToolSettings& t) { t.platform = kPlatformPc, t.compressionType = kCompressionZlib; }},
    {"-ps3", [](ToolSettings& t) { t.platform = kPlatformPs3, t.compressionType = kCompressionZlib; }},
    {"-3ds", [](ToolSettings& t) { t.platform = kPlatform3ds, t.compressionType = kCompressionZlib; }},
    {"-zlib", [](ToolSettings& t) { t.compressionType = kCompressionZlib; }},
    {"-xmem", [](ToolSettings& t) { t.compressionType = kCompressionXmem; }},
    {"-noxmemmagic", [](ToolSettings& t) { t.xmemMagic = false; }},
    {"-noextcorrect", [](ToolSettings& t) { t.extCorrection = false; }},
    {"-noextractdir", [](ToolSettings& t) { t.extractToFolder = false; }},
    {"-dd", [](ToolSettings& t) { t.gameTable = 0; }},
    {"-ddo", [](ToolSettings& t) { t.gameTable = 1; }},
    {"-rehd", [](ToolSettings& t) { t.gameTable = 2; }},
    {"-re0", [](ToolSettings& t) { t.gameTable = 3; }},
    {"-re5", [](ToolSettings& t) { t.gameTable = 4; }},
    {"-re6", [](ToolSettings& t) { t.gameTable = 5; }},
    {"-rev", [](ToolSettings& t) { t.gameTable = 6; }},
    {"-rev2", [](ToolSettings& t) { t.gameTable = 7; }},
    {"-dmc4", [](ToolSettings& t) { t.gameTable = 8; }},
    {"-dmc4se", [](ToolSettings& t) { t.gameTable = 9; }},
    {"-lp", [](ToolSettings& t) { t.gameTable = 10; }},
    {"-utavro3", [](ToolSettings& t) { t.gameTable = 11; }},
    {"-allext", [](ToolSettings& t) { t.gameTable = 12; }},
    {"-tex", [](ToolSettings& t) { t.convertTex = true; }},
    {"-gmd", [](ToolSettings& t) { t.convertGmd = true; }},
    {"-xfs", [](ToolSettings& t) { t.convertXfs = true; }},
    {"-lot", [](ToolSettings& t) { t.convertLot = true; }},
    {"-mod", [](ToolSettings& t) { t.convertMod = true; }},
    {"-itl", [](ToolSettings& t) { t.convertItl = true; }},
    {"-pla", [](ToolSettings& t) { t.convertPla = true; }},
    {"-texre5", [](ToolSettings& t) { t.texFormat = 0; }},
    {"-texre6", [](ToolSettings& t) { t.texFormat = 1; }},
    {"-texdmc4se", [](ToolSettings& t) { t.texFormat = 2; }},
    {"-simplegmd", [](ToolSettings& t) { t.simpleGmd = true; }},
    {"-renameconvtex", [](ToolSettings& t) { t.renameConvTex = true; }},
    {"-re5ps4", [](ToolSettings& t) { t.xfsWideOffsets = true; }},
    {"-silent", [](ToolSettings& t) { t.silent = true; }},
    {"-encrypt", [](ToolSettings& t) { t.encrypt = true; }},
    {"-allowDuplicateExt", [](ToolSettings& t) { t.allowDuplicateExt = true; }},
    {"-allowDuplicateExts", [](ToolSettings& t) { t.allowDuplicateExt = true; }},
    {"-allowDuplicateExtensions", [](ToolSettings& t) { t.allowDuplicateExt = true; }},
}};

// This title and the next line are shared by the full help and by ShortUsage.
constexpr const char* kUsageTitle = "Dunmere's ARC extract/repack tool. v0.9.711\n\n";
constexpr const char* kUsageLine = "Usage: tessary [options] [name of archive/folder to unpack/repack]\n";

// The declared count must match the number of strings. More strings would not compile, and fewer
// would leave null entries at the end, which PrintUsage would pass to write_text.
constexpr std::array<const char*, 58> kHelpText = {
    kUsageTitle,
    kUsageLine,
    "\n",
    "-x for extracting all files from archive.\n",
    "Ex. tessary.exe -x archive.arc\n\n",
    "-c for creating archive from folder.\n",
    "Ex. tessary.exe -c archive\n\n",
    "-l for listing all files in an archive into a text file.\n",
    "Ex. tessary.exe -l archive.arc\n\n",
    "-tex for automatic tex conversion.\n",
    "During extraction will create a dds/tga file for each tex it finds.\n",
    "During repacking will update every tex with corresponding dds/tga files.\n",
    "Does not work with all textures.\n",
    "Only works with pc and xbox tex files.\n",
    "Ex. tessary.exe -x -tex archive.arc\n\n",
    "-texRE5 or -texRE6 for choosing tex format for conversion.\n",
    "Default is RE6 type which is used by RE6 and DD.\n",
    "Ex. tessary.exe -x -tex -texRE5 archive.arc\n\n",
    "-gmd for automatic gmd<->txt conversion.\n",
    "Only works with Dragon's Dogma GMD files.\n",
    "Ex. tessary.exe -x -gmd archive.arc\n\n",
    "-simplegmd to simplify generated text file during gmd conversion.\n",
    "Makes impossible to convert txt back to gmd, but makes it more readable.\n",
    "Ex. tessary.exe -x -gmd -simplegmd archive.arc\n\n",
    "-txt for using text file as reference for file order.\n",
    "During extraction it will create text file,\n",
    "which can then be used during repacking.\n",
    "This is required for Dragon's Dogma.\n",
    "Ex. tessary.exe -x -txt archive.arc\n",
    "Ex. tessary.exe -c -txt archive archive.arc.txt\n\n",
    "-nocomp for turning off compression.\n",
    "Only affects repacking. Makes the process much faster but makes archive bigger.\n",
    "Ex. tessary.exe -c -nocomp archive\n\n",
    "-alwayscomp for forcing compression for all files.\n",
    "Forces compression on during extraction and repacking. Necessary for certain games.\n",
    "Ex. tessary.exe -c -alwayscomp archive\n\n",
    "-xbox or -pc for choosing platform.\n",
    "Platform is automatically detected during extraction.\n",
    "Ex. tessary.exe -c -pc archive\n\n",
    "-noextcorrect for keeping original extension names.\n",
    "Only affects extraction. Use if the auto corrected extension doesn't work.\n",
    "Auto corrected extensions are automatically turned off if a game is not defined.\n",
    "Ex. tessary.exe -x -noextcorrect archive.arc\n",
    "-DD for Dragon's Dogma or -RE5 for Resident Evil 5 or -RE6 for RE6.\n",
    "You'll need to define a specific game to utilize extension correction.\n",
    "Check readme for full list of games.\n",
    "Ex. tessary.exe -x -dd archive.arc\n",
    "-v to define version number used when creating arc file.\n",
    "Default is 17.\n",
    "Ex. tessary.exe -c -v 7 archive\n",
    "-renameconvtex for renaming any converted TEX file.\n",
    "Ex. tessary.exe -x -tex -renameconvtex archive.arc\n",
    "-noextractdir for not using the filename as filepath during extraction.\n",
    "Ex. tessary.exe -x -noextractdir archive.arc\n",
    "-tostage for renaming a RE5 or RE6 stage.\n",
    "Ex. tessary.exe -x -tostage 401 archive.arc\n",
    "-re5ps4 for converting a XFS to XML file from RE5 PS4.\n",
    "Ex. tessary.exe -xfs -re5ps4 s400_em00.lot\n",
};

// Passed to SetExtTableLog so that messages from the extension tables go through the tool's log.
// The "%s" keeps any % in the text from being read as a format.
void ExtTableLog(const char* text) {
    LogMessage("%s", text);
}

}  // namespace

// Walks the arguments once. Every argument that is empty or does not start with '-' is a name: the
// first two are kept and all are counted, so "a b c" gives first "a", second "b" and count 3.
// Unknown options are ignored without a message. A later option overwrites an earlier one, so "-pc
// -xbox" ends with xbox and xmem.
CommandLineNames ParseArguments(const std::vector<std::string>& arguments) {
    ToolSettings& tool = Tool();
    CommandLineNames names;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.empty() || argument[0] != '-') {
            if (names.count == 0) names.first = argument;
            if (names.count == 1) names.second = argument;
            ++names.count;
            continue;
        }
        // A value option as the last argument has nothing to take and is ignored.
        if (EqualsIgnoreCase(argument, "-v")) {
            // ++i consumes the value, so the loop does not read it again as a name or an option.
            if (i + 1 < arguments.size()) tool.arcVersion = ParseDecimal(arguments[++i]);
            continue;
        }
        if (EqualsIgnoreCase(argument, "-tostage")) {
            if (i + 1 < arguments.size()) {
                tool.renameStage = true;
                tool.stageNumber = ParseDecimal(arguments[++i]);
            }
            continue;
        }
        // Searches the table in order; the break stops at the first matching row.
        for (const OptionRow& row : kOptions) {
            if (EqualsIgnoreCase(argument, row.name)) {
                row.apply(tool);
                break;
            }
        }
    }
    return names;
}

// Does nothing outside extract, create and list. An unset compression follows the platform: pc,
// ps3 and 3ds get zlib, and any other platform gets xmem. The platform options already set
// compression, so this matters only after the pc default here or when the platform was set without
// compression. Example: no options gives pc and zlib.
void ApplyModeDefaults() {
    ToolSettings& tool = Tool();
    const bool archive_mode = tool.mode == kModeExtract || tool.mode == kModeCreate || tool.mode == kModeList;
    if (!archive_mode) return;
    if (tool.platform == kPlatformUndefined) {
        LogMessage("No platform was defined. Going with default: pc.\n");
        tool.platform = kPlatformPc;
    }
    if (tool.compressionType == kCompressionUnset) {
        const bool zlib_platform =
            tool.platform == kPlatformPc || tool.platform == kPlatformPs3 || tool.platform == kPlatform3ds;
        tool.compressionType = zlib_platform ? kCompressionZlib : kCompressionXmem;
    }
}

// defaultsApplied turns a second call into a no-op, so the messages are logged once even when both
// the single-file path and the switch in RunTessary call this.
void ApplyDefaultSettings() {
    ToolSettings& tool = Tool();
    if (tool.defaultsApplied) return;
    tool.defaultsApplied = true;

    const bool archive_mode = tool.mode == kModeExtract || tool.mode == kModeCreate || tool.mode == kModeList;
    if (archive_mode && tool.platform == kPlatformUndefined) {
        LogMessage("No platform was defined. Going with default: pc.\n");
        tool.platform = kPlatformPc;
    }
    static constexpr std::array<const char*, 3> kTexMessages = {
        "RE5 tex format selected.\n", "RE6 tex format selected.\n", "DMC4SE tex format selected.\n"};
    // A texFormat outside 0..2 logs nothing.
    if (tool.texFormat >= 0 && tool.texFormat <= 2)
        LogMessage("%s", kTexMessages[static_cast<std::size_t>(tool.texFormat)]);

    // Renaming is turned off, with a message, when the game table gives no digit count or when the
    // number does not fit. Otherwise the new name is logged. With four digits, a number under 1000
    // gets a leading zero, so 401 logs as s0401.
    if (tool.renameStage) {
        const int digits = StageDigitCount(tool.gameTable);
        if (digits == 0) {
            LogMessage("Stage renaming only works with RE5 and RE6.\n");
            tool.renameStage = false;
        } else if (!StageNumberFits(tool.stageNumber, digits)) {
            LogMessage("Error: Stage number %i doesn't fit a stage name of %i digits. No renaming.\n",
                       tool.stageNumber, digits);
            tool.renameStage = false;
        } else if (digits == 4 && tool.stageNumber < 1000) {
            LogMessage("Renaming stage to s0%i.\n", tool.stageNumber);
        } else {
            LogMessage("Renaming stage to s%i.\n", tool.stageNumber);
        }
    }
    // Runs after the platform default above, so for archive modes its own platform check finds the
    // platform set and logs nothing twice.
    ApplyModeDefaults();
}

void PrintUsage() {
    for (const char* piece : kHelpText) platform::write_text(piece);
}

void ShortUsage() {
    // Marks the run as one that only showed usage, then prints the title and usage line shared
    // with the full help.
    Tool().mode = kModeShortUsage;
    platform::write_text(kUsageTitle);
    platform::write_text(kUsageLine);
    platform::write_text("-x for extracting archives. -c for recreating archives.\n");
    platform::write_text("-h or -? for viewing the full list of options and commands.\n\n");
}

int RunTessary(const std::vector<std::string>& arguments) {
    // The settings are process-wide and ParseArguments writes into them, so they must be reset
    // first.
    ResetToolSettings();
    ToolSettings& tool = Tool();
    const CommandLineNames names = ParseArguments(arguments);
    // The log opens only after parsing, because whether it opens depends on the names given.
    OpenLogFileUnlessOwnFile(names);

    // Only a game table in [0, kGameTableNone) loads an extension table, with the
    // duplicate-extension choice copied into the table settings before loading. Without one,
    // extension correction is forced off whatever the options said.
    if (tool.gameTable >= 0 && tool.gameTable < kGameTableNone) {
        SetExtTableLog(ExtTableLog);
        ExtSettings().allowDuplicateExt = tool.allowDuplicateExt;
        LoadExtTableForGame(tool.gameTable);
    } else {
        tool.extCorrection = false;
    }

    const bool has_name = names.count > 0;
    int exit_code = 0;
    // Single-file mode needs a name. When HandleSingleFile returns true, the run flushes, closes
    // the log and ends with exit code 1.
    if (tool.mode == kModeSingleFile && has_name) {
        ApplyDefaultSettings();
        tool.archiveName = names.first;
        if (HandleSingleFile()) {
            platform::flush_output();
            CloseLogFile();
            return 1;
        }
        // ApplyDefaultSettings has already set defaultsApplied, so its call in the switch below
        // returns at once. This call is what fills platform and compression for the mode the
        // switch runs.
        ApplyModeDefaults();
    }
    // Each archive mode falls back to the short usage when no name was given.
    switch (tool.mode) {
        case kModeExtract:
            if (!has_name) {
                ShortUsage();
                break;
            }
            ApplyDefaultSettings();
            tool.archiveName = names.first;
            // With -txt, the order file is the archive name plus ".txt", so a.arc gives a.arc.txt.
            if (tool.useFileOrderText) tool.fileOrderPath = tool.archiveName + ".txt";
            ProcessArchive();
            break;
        case kModeCreate:
            if (!has_name) {
                ShortUsage();
                break;
            }
            ApplyDefaultSettings();
            tool.folderName = names.first;
            // "folder\" and "folder/" name the same folder; the archive goes beside it.
            while (tool.folderName.size() > 1 &&
                   (tool.folderName.back() == '\\' || tool.folderName.back() == '/')) {
                tool.folderName.pop_back();
            }
            // With -txt, a second name is the order file; otherwise the folder name plus
            // ".arc.txt" is used, so "data/" becomes "data" and then "data.arc.txt".
            if (tool.useFileOrderText) {
                tool.fileOrderPath = names.count > 1 ? names.second : tool.folderName + ".arc.txt";
            }
            CreateArc();
            break;
        case kModeList:
            if (!has_name) {
                ShortUsage();
                break;
            }
            ApplyDefaultSettings();
            tool.archiveName = names.first;
            ProcessArchive();
            break;
        case kModeHelp:
            PrintUsage();
            break;
        // Any other mode, including single-file without a name, shows the short usage.
        default:
            ShortUsage();
            break;
    }
    // Every path that reaches here flushes output and closes the log, as the early single-file
    // return does.
    platform::flush_output();
    CloseLogFile();
    return exit_code;
}
