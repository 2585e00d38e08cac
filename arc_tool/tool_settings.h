// The tool's option settings: one process-wide record, written while the command line is
// parsed and by a few named steps of the archive code, read everywhere (converters included).
#pragma once

#include <cstdio>
#include <string>

enum ToolMode : int {
    kModeExtract = 0,
    kModeCreate = 1,
    kModeList = 2,
    kModeHelp = 3,
    kModeSingleFile = 4,
    kModeShortUsage = 5,
};

enum ArcPlatform : int {
    kPlatformUndefined = -1,
    kPlatformPc = 0,
    kPlatformXbox = 1,
    kPlatformPs3 = 2,
    kPlatform3ds = 3,
};

enum CompressionType : int {
    kCompressionUnset = 0,
    kCompressionXmem = 1,
    kCompressionZlib = 2,
};

inline constexpr int kGameTableNone = 13;
inline constexpr int kGameTableRe5 = 4;
inline constexpr int kGameTableRe6 = 5;

struct ToolSettings {
    int mode = kModeSingleFile;
    int platform = kPlatformUndefined;
    int compressionType = kCompressionUnset;
    int gameTable = kGameTableNone;
    int arcVersion = 17;
    bool compressionOn = true;
    bool alwaysCompress = false;
    bool extCorrection = true;
    bool extractToFolder = true;
    bool useFileOrderText = false;
    int texFormat = 1;
    bool convertTex = false;
    bool convertGmd = false;
    bool convertXfs = false;
    bool convertLot = false;
    bool convertMod = false;
    bool convertItl = false;
    bool convertPla = false;
    bool simpleGmd = false;
    bool renameConvTex = false;
    bool xfsWideOffsets = false;
    bool xmemMagic = true;
    bool renameStage = false;
    int stageNumber = 0;
    bool encrypt = false;
    bool silent = false;
    bool allowDuplicateExt = false;
    std::string archiveName;
    std::string folderName;
    std::string fileOrderPath;
    std::FILE* logFile = nullptr;
    bool logOpen = false;
    bool defaultsApplied = false;
};

ToolSettings& Tool();

// Back to the start values (closes "log.txt" when it is open). For tests and for main.
void ResetToolSettings();

// pc and 3ds archives are little-endian, xbox and ps3 big-endian.
inline bool IsBigEndianPlatform(int platform) {
    return platform == kPlatformXbox || platform == kPlatformPs3;
}
