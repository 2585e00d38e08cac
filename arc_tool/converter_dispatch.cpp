/*
 * Routes extracted and about-to-be-packed resources to the format converters and reports which
 * side files each one may write. During extraction, KindOfEntry classes an entry by extension and
 * then by magic. RunExtractionConverters runs the matching converter through ConvertToOwnSideFiles
 * when its option and platform allow, and OtherPackingRebuilds lists the conversions that did not
 * produce side files. RunBeforePackingConverters rebuilds a resource from its side files before
 * packing. Single-file mode uses SingleFileReadsWhole, RunSingleFileConverter and
 * SingleFileConverterFiles, which test type and magic in matching order; RunSingleFileConverter
 * also rewrites the process-wide platform.
 */
#include "arc_tool/converter_dispatch.h"

#include <functional>

#include "arc_tool/converters/converter_files.h"
#include "arc_tool/converters/gmd/gmd_converter.h"
#include "arc_tool/converters/itl/itl_converter.h"
#include "arc_tool/converters/lot/lot_converter.h"
#include "arc_tool/converters/mod/mod_converter.h"
#include "arc_tool/converters/tex_dds/tex_dds_converter.h"
#include "arc_tool/converters/xbox_tex/xbox_tex_converter.h"
#include "arc_tool/converters/xfs/xfs_converter.h"
#include "arc_tool/log.h"
#include "arc_tool/log_file_use.h"
#include "arc_tool/text_bytes.h"
#include "arc_tool/tool_settings.h"

namespace {

using Magic = std::array<std::uint8_t, 4>;

// The first 4 bytes that name a resource (or, for "GMD" and a carriage return, a GMD text).
constexpr Magic kXfsMagic{'X', 'F', 'S', 0};
constexpr Magic kLotMagic{'l', 'o', 't', 0};
constexpr Magic kTexMagic{'T', 'E', 'X', 0};
// The texture magic with its bytes reversed. A texture that starts this way is handled as
// big-endian below.
constexpr Magic kBigEndianTexMagic{0, 'X', 'E', 'T'};
constexpr Magic kPlaMagic{'P', 'L', 'A', 0};
// Checked only when the type is txt, to tell a GMD text from other text.
constexpr Magic kGmdTextMagic{'G', 'M', 'D', '\r'};

// ITL data shorter than its header is not converted.
constexpr std::size_t kMinItlSize = 24;

// Data shorter than the magic never matches, so empty data is never taken for any kind.
bool StartsWith(std::span<const std::uint8_t> data, const Magic& magic) {
    return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
}

// A side file that is the working folder's log.txt takes the log's place.
bool ConvertToOwnSideFiles(const std::string& resource, const std::vector<std::string>& side_files,
                           const std::function<bool()>& convert) {
    GiveWayToOwnFiles(side_files);
    return ConvertToSideFiles(resource, side_files, convert);
}

// The converters that turn a resource into side files, each run through ConvertToOwnSideFiles
// for the resource's file. Where two rows share a converter, so does its side-file list.
bool ConvertXboxTexToTgaFiles(const std::string& resource, std::span<const std::uint8_t> data,
                              const std::string& name, const std::string& folder) {
    const ToolSettings& tool = Tool();
    return ConvertToOwnSideFiles(resource, XboxTexSideFiles(folder, name, tool),
                                 [&] { return ConvertXboxTexToTga(data, name, folder, tool); });
}

bool ConvertTexToDdsFiles(const std::string& resource, std::span<const std::uint8_t> data,
                          const std::string& folder, const std::string& name, bool big_endian) {
    const ToolSettings& tool = Tool();
    return ConvertToOwnSideFiles(resource, TexDdsSideFiles(folder, name, tool),
                                 [&] { return ConvertTexToDds(data, folder, name, big_endian, tool); });
}

bool ConvertGmdToTextFile(const std::string& resource, const std::string& name, const std::string& folder,
                          std::span<const std::uint8_t> data) {
    return ConvertToOwnSideFiles(resource, GmdSideFiles(folder, name),
                                 [&] { return ConvertGmdToText(name, folder, data, Tool()); });
}

bool ConvertXfsToTextFiles(const std::string& resource, const std::string& name, const std::string& ext,
                           const std::string& folder, std::span<const std::uint8_t> data) {
    return ConvertToOwnSideFiles(resource, XfsSideFiles(folder, name, ext),
                                 [&] { return ConvertXfsToText(name, ext, folder, data, Tool()); });
}

// ITL data shorter than the list's header are refused before the converter reads them.
bool ConvertItlToTextFiles(const std::string& resource, const std::string& name,
                           std::span<const std::uint8_t> data, const std::string& folder) {
    // The size check sits inside the convert function, so a short ITL returns false there, the
    // same result a failed conversion gives.
    return ConvertToOwnSideFiles(resource, ItlSideFiles(folder, name), [&] {
        if (data.size() < kMinItlSize) {
            LogMessage("Error: Size or magic is not correct for ITL file.\n");
            return false;
        }
        return ConvertItlToText(name, data, folder, Tool());
    });
}

// The kind of resource the extraction step takes an entry for, whether its converter is on or
// not: by the extension text first, then by the magic of its data.
enum class ExtractedKind { kOther, kGmd, kTexture, kPla, kMod, kItl, kXfs, kLot };

// Extension wins over magic: a "tex" entry whose data starts with the XFS magic is still a
// texture. Magic decides only for the other extensions, and the extension test ignores case, so
// "TEX" matches.
ExtractedKind KindOfEntry(std::span<const std::uint8_t> data, const std::string& ext_text) {
    if (EqualsIgnoreCase(ext_text, "gmd")) return ExtractedKind::kGmd;
    if (EqualsIgnoreCase(ext_text, "tex")) return ExtractedKind::kTexture;
    if (EqualsIgnoreCase(ext_text, "pla")) return ExtractedKind::kPla;
    if (EqualsIgnoreCase(ext_text, "mod")) return ExtractedKind::kMod;
    if (EqualsIgnoreCase(ext_text, "itl")) return ExtractedKind::kItl;
    if (StartsWith(data, kXfsMagic)) return ExtractedKind::kXfs;
    if (StartsWith(data, kLotMagic)) return ExtractedKind::kLot;
    return ExtractedKind::kOther;
}

// Maps a converter's success to kConverted and its failure to kRefused.
ConverterRun Ran(bool converted) {
    return converted ? ConverterRun::kConverted : ConverterRun::kRefused;
}

// The tool settings with images named as "-renameconvtex" says, or not.
ToolSettings WithImageNaming(bool renamed) {
    // The copy is by value, so setting renameConvTex leaves the process-wide settings untouched
    // while side-file lists are built for either naming.
    ToolSettings tool = Tool();
    tool.renameConvTex = renamed;
    return tool;
}

}  // namespace

// Returns kNotRun when the kind has no converter, its option is off, or, for pla, mod and itl, the
// platform is not pc. Otherwise the converter's success decides between kConverted and kRefused.
ConverterRun RunExtractionConverters(std::span<const std::uint8_t> data, const ArcEntry& entry,
                                     const std::string& folder, const std::string& ext_text,
                                     const std::string& resource) {
    const ToolSettings& tool = Tool();
    const std::string& name = entry.Path;
    const bool pc = tool.platform == kPlatformPc;
    switch (KindOfEntry(data, ext_text)) {
        case ExtractedKind::kGmd:
            if (!tool.convertGmd) break;
            return Ran(ConvertGmdToTextFile(resource, name, folder, data));
        case ExtractedKind::kTexture:
            if (!tool.convertTex) break;
            // xbox textures become TGA files; pc, ps3 and 3ds textures become DDS, and only ps3 is
            // read big-endian.
            if (tool.platform == kPlatformXbox) return Ran(ConvertXboxTexToTgaFiles(resource, data, name, folder));
            return Ran(ConvertTexToDdsFiles(resource, data, folder, name, tool.platform == kPlatformPs3));
        case ExtractedKind::kPla:
            if (!pc || !tool.convertPla) break;
            // On pc, PLA data goes through the xbox texture converter.
            return Ran(ConvertXboxTexToTgaFiles(resource, data, name, folder));
        case ExtractedKind::kMod:
            if (!pc || !tool.convertMod) break;
            return Ran(ConvertToOwnSideFiles(resource, ModSideFiles(folder, name),
                                             [&] { return ConvertModToText(folder, name, data, tool); }));
        case ExtractedKind::kItl:
            if (!pc || !tool.convertItl) break;
            return Ran(ConvertItlToTextFiles(resource, name, data, folder));
        case ExtractedKind::kXfs:
            if (!tool.convertXfs) break;
            return Ran(ConvertXfsToTextFiles(resource, name, ext_text, folder, data));
        case ExtractedKind::kLot:
            if (!tool.convertLot) break;
            return Ran(ConvertToOwnSideFiles(resource, LotSideFiles(folder, name, ext_text),
                                             [&] { return ConvertLotToText(folder, name, ext_text, data, tool); }));
        case ExtractedKind::kOther:
            break;
    }
    return ConverterRun::kNotRun;
}

// Gives, per option string, the side files a packing conversion of this resource could use that
// the run did not write. If the run did not run a converter, gmd, mod, xfs and lot give one row
// each and textures give two. Example: a converted xbox texture without -renameconvtex yields one
// row, "-tex -renameconvtex" with the renamed TGA side files.
std::vector<PackingRebuild> OtherPackingRebuilds(std::span<const std::uint8_t> data, const std::string& name,
                                                 const std::string& folder, const std::string& ext_text,
                                                 ConverterRun run) {
    // A refused resource keeps none of its side files of an earlier run (WriteRun::StaleSideFiles),
    // and the info text goes with either image.
    if (run == ConverterRun::kRefused) return {};
    const ToolSettings& tool = Tool();
    std::vector<PackingRebuild> ways;
    switch (KindOfEntry(data, ext_text)) {
        case ExtractedKind::kGmd:
            ways.push_back({"-gmd", GmdSideFiles(folder, name)});
            break;
        case ExtractedKind::kTexture:
            // 3ds textures are not turned back.
            if (tool.platform == kPlatform3ds) break;
            for (const bool renamed : {false, true}) {
                // The naming the run converted with wrote its own side files.
                if (run == ConverterRun::kConverted && renamed == tool.renameConvTex) continue;
                const ToolSettings naming = WithImageNaming(renamed);
                ways.push_back({renamed ? "-tex -renameconvtex" : "-tex",
                                tool.platform == kPlatformXbox ? XboxTexSideFiles(folder, name, naming)
                                                               : TexDdsSideFiles(folder, name, naming)});
            }
            // Returns before the clear below, which would drop the row of the other naming.
            return ways;
        case ExtractedKind::kMod:
            ways.push_back({"-mod", ModSideFiles(folder, name)});
            break;
        case ExtractedKind::kXfs:
            ways.push_back({"-xfs", XfsSideFiles(folder, name, ext_text)});
            break;
        case ExtractedKind::kLot:
            ways.push_back({"-lot", LotSideFiles(folder, name, ext_text)});
            break;
        case ExtractedKind::kPla:  // nothing is turned back into these
        case ExtractedKind::kItl:
        case ExtractedKind::kOther:
            break;
    }
    // For a converted non-texture kind, the run already wrote its side files, so no row remains.
    if (run == ConverterRun::kConverted) ways.clear();
    return ways;
}

// Every side file any converter could write for this resource, including both image namings. Lists
// that overlap leave duplicates in the result.
std::vector<std::string> AnyConverterSideFiles(const std::string& folder, const std::string& name,
                                               const std::string& ext_text) {
    std::vector<std::string> files;
    const auto add = [&files](const std::vector<std::string>& more) {
        files.insert(files.end(), more.begin(), more.end());
    };
    add(GmdSideFiles(folder, name));
    add(ItlSideFiles(folder, name));
    add(ModSideFiles(folder, name));
    add(XfsSideFiles(folder, name, ext_text));
    add(LotSideFiles(folder, name, ext_text));
    for (const bool renamed : {false, true}) {
        const ToolSettings naming = WithImageNaming(renamed);
        add(TexDdsSideFiles(folder, name, naming));
        add(XboxTexSideFiles(folder, name, naming));
    }
    return files;
}

// Tests in a fixed order, and the first condition that holds decides. A failed conversion returns
// kConvertedNone, the same as no conversion. Textures are chosen by extension and platform (xbox
// from TGA, pc and ps3 from DDS, 3ds not at all), gmd and mod by extension, and xfs and lot by
// magic. ITL only warns and still returns kConvertedNone.
int RunBeforePackingConverters(const std::string& base, const std::string& path, const std::string& ext,
                               const Magic& magic) {
    const ToolSettings& tool = Tool();
    const bool is_tex = EqualsIgnoreCase(ext, "tex");
    if (tool.convertTex && is_tex && tool.platform == kPlatformXbox) {
        return ConvertTgaToTex(base, path, tool) ? kConvertedTex : kConvertedNone;
    }
    if (tool.convertTex && is_tex && (tool.platform == kPlatformPc || tool.platform == kPlatformPs3)) {
        return ConvertDdsToTex(base, path, tool.platform == kPlatformPs3, tool) ? kConvertedTex
                                                                                : kConvertedNone;
    }
    if (tool.convertGmd && EqualsIgnoreCase(ext, "gmd")) {
        return ConvertTextToGmd(base, path, tool) ? kConvertedGmd : kConvertedNone;
    }
    if (magic == kXfsMagic && tool.convertXfs) {
        return ConvertTextToXfs(path, tool) ? kConvertedXfs : kConvertedNone;
    }
    if (magic == kLotMagic && tool.convertLot) {
        return ConvertTextToLot(path, tool) ? kConvertedLot : kConvertedNone;
    }
    if (tool.convertMod && EqualsIgnoreCase(ext, "mod")) {
        return UpdateModFromText(path, tool) ? kConvertedMod : kConvertedNone;
    }
    if (tool.convertItl && tool.platform == kPlatformPc && EqualsIgnoreCase(ext, "itl")) {
        WarnOfEditedItlText(base, path);
    }
    return kConvertedNone;
}

// True for the cases RunBeforePackingConverters decides by extension alone, tex and gmd, with the
// same platform test. xfs and lot need the magic, so they are not covered.
bool BeforePackingRebuildsByExtension(const std::string& ext) {
    const ToolSettings& tool = Tool();
    return (tool.convertTex && EqualsIgnoreCase(ext, "tex") &&
            (tool.platform == kPlatformXbox || tool.platform == kPlatformPc ||
             tool.platform == kPlatformPs3)) ||
           (tool.convertGmd && EqualsIgnoreCase(ext, "gmd"));
}

// Types whose whole file is read before RunSingleFileConverter. Any file starting with the XFS
// magic is read too, whatever its type.
bool SingleFileReadsWhole(const std::string& type, const Magic& magic) {
    return type == "gmd" || type == "tex" || type == "pla" || type == "xfs" || type == "spkg" ||
           type == "itl" || magic == kXfsMagic;
}

void RunSingleFileConverter(const std::string& type, const std::string& base, const Magic& magic,
                            std::span<const std::uint8_t> data) {
    ToolSettings& tool = Tool();
    // Sets the platform only when no option chose one.
    const auto platform_if_undefined = [&tool](int platform) {
        if (tool.platform == kPlatformUndefined) tool.platform = platform;
    };
    // The file given: the resource that side files written beside it belong to.
    const std::string resource = tool.archiveName;
    // With an empty folder, side files are written beside the given file and named from base.
    const std::string no_folder;
    // The first matching branch wins, and type is tested before magic, so a gmd file with the XFS
    // magic goes to the GMD converter. Converter results are not returned from here.
    if (type == "tga") {
        tool.platform = kPlatformXbox;
        ConvertTgaToTex(base, base + ".tex", tool);
    } else if (type == "dds") {
        // DDS needs a platform that has DDS textures: undefined, xbox and 3ds become pc, while ps3
        // stays and builds a big-endian tex.
        if (tool.platform == kPlatformUndefined || tool.platform == kPlatformXbox ||
            tool.platform == kPlatform3ds)
            tool.platform = kPlatformPc;
        ConvertDdsToTex(base, base + ".tex", tool.platform == kPlatformPs3, tool);
    } else if (type == "gmd") {
        platform_if_undefined(kPlatformPc);
        ConvertGmdToTextFile(resource, base, no_folder, data);
    } else if (type == "txt" && magic == kGmdTextMagic) {
        platform_if_undefined(kPlatformPc);
        ConvertTextToGmd(base, base + ".gmd", tool);
    } else if (type == "tex") {
        platform_if_undefined(kPlatformPc);
        // Little-endian magic turns ps3 and xbox into pc, keeps 3ds, and writes DDS. With
        // big-endian magic, pc and 3ds become xbox and give TGA; undefined was already pc, so it
        // ends as xbox too. ps3 stays and gives big-endian DDS.
        if (magic == kTexMagic) {
            if (tool.platform == kPlatformPs3 || tool.platform == kPlatformXbox) tool.platform = kPlatformPc;
            ConvertTexToDdsFiles(resource, data, no_folder, base, false);
        } else if (magic == kBigEndianTexMagic) {
            if (tool.platform == kPlatformPc || tool.platform == kPlatform3ds) tool.platform = kPlatformXbox;
            if (tool.platform == kPlatformXbox) {
                ConvertXboxTexToTgaFiles(resource, data, base, no_folder);
            } else {
                ConvertTexToDdsFiles(resource, data, no_folder, base, true);
            }
        } else {
            LogMessage("This is not a valid TEX file.\n");
        }
    } else if (type == "pla") {
        platform_if_undefined(kPlatformPc);
        if (magic != kPlaMagic) LogMessage("This is not a valid PLA file.\n");
    } else if (type == "xfs" || magic == kXfsMagic) {
        tool.platform = kPlatformPc;
        ConvertXfsToTextFiles(resource, base, type, no_folder, data);
    } else if (type == "spkg") {
        // spkg only sets the platform; nothing is converted.
        tool.platform = kPlatformPc;
    } else if (type == "itl") {
        platform_if_undefined(kPlatformPc);
        ConvertItlToTextFiles(resource, base, data, no_folder);
    } else {
        LogMessage("Could not determine compatible file type.\n");
    }
}

// Mirrors RunSingleFileConverter's branch order, so both agree on the files a type and magic lead
// to: side files beside base, plus the .tex or .gmd rebuilt from them. The pla test keeps a PLA
// with the XFS magic out of the xfs branch, as its own branch does there. spkg, non-GMD txt and
// unknown types give none.
std::vector<std::string> SingleFileConverterFiles(const std::string& type, const std::string& base,
                                                  const Magic& magic) {
    const ToolSettings& tool = Tool();
    const std::string no_folder;
    std::vector<std::string> files;
    const auto add = [&files](const std::vector<std::string>& more) {
        files.insert(files.end(), more.begin(), more.end());
    };
    if (type == "tga") {
        add(XboxTexSideFiles(no_folder, base, tool));
        files.push_back(base + ".tex");
    } else if (type == "dds") {
        add(TexDdsSideFiles(no_folder, base, tool));
        files.push_back(base + ".tex");
    } else if (type == "gmd") {
        add(GmdSideFiles(no_folder, base));
    } else if (type == "txt" && magic == kGmdTextMagic) {
        files.push_back(base + ".gmd");
    } else if (type == "tex") {
        // Which of the two the platform chooses does not matter here.
        if (magic == kTexMagic || magic == kBigEndianTexMagic) {
            add(TexDdsSideFiles(no_folder, base, tool));
            add(XboxTexSideFiles(no_folder, base, tool));
        }
    } else if (type != "pla" && (type == "xfs" || magic == kXfsMagic)) {
        add(XfsSideFiles(no_folder, base, type));
    } else if (type == "itl") {
        add(ItlSideFiles(no_folder, base));
    }
    return files;
}
