// Which resource converter runs on which of the three roads: while extracting, before packing
// and in single-file mode. The converters themselves live in converters/.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "arc_tool/arc_format.h"

// What the extraction step did with an entry: no converter ran (none handles it, or its switch
// is off), or one ran and converted it (its side files written) or refused it.
enum class ConverterRun { kNotRun, kConverted, kRefused };

// Extraction: called for each entry after decompression and before its data are written. The
// extension text is the mapped extension or the 8 hex digits of the type hash; resource is the
// entry's path as extracted, which the side files belong to.
ConverterRun RunExtractionConverters(std::span<const std::uint8_t> data, const ArcEntry& entry,
                                     const std::string& folder, const std::string& ext_text,
                                     const std::string& resource);

// A way of packing that rebuilds an extracted entry from side files: the switches it takes and
// every side file it reads (without one of them, packing takes the entry as it stands).
struct PackingRebuild {
    std::string switches;  // "-tex", "-tex -renameconvtex", ...
    std::vector<std::string> sideFiles;
};
// For an entry after the extraction step (run: what the step did), with the arguments it had:
// the ways of packing with a converter switch that would rebuild the entry from side files that
// this run's converter did not write: every way when no converter ran, for a converted texture
// the other naming of its image (with or without "-renameconvtex"), none for a refused resource
// (its side files of an earlier run are removed). As before packing, 3ds textures, item lists
// and PLA files are never rebuilt.
std::vector<PackingRebuild> OtherPackingRebuilds(std::span<const std::uint8_t> data, const std::string& name,
                                                 const std::string& folder, const std::string& ext_text,
                                                 ConverterRun run);

// Every side file that some converter may write beside the entry of this name and extension text
// in folder, images with and without "-renameconvtex".
std::vector<std::string> AnyConverterSideFiles(const std::string& folder, const std::string& name,
                                               const std::string& ext_text);

// Counters of the files that the before-packing step rebuilt.
enum ConvertedKind : int {
    kConvertedTex = 0,
    kConvertedGmd,
    kConvertedXfs,
    kConvertedLot,
    kConvertedMod,
    kConvertedKinds
};
inline constexpr int kConvertedNone = -1;

// Before packing: called for each listed file with its base path (folder, "\" and the listed path
// up to its last "."), its own path, its extension and its first 4 bytes. Returns the counter of a
// rebuilt resource, or kConvertedNone.
int RunBeforePackingConverters(const std::string& base, const std::string& path, const std::string& ext,
                               const std::array<std::uint8_t, 4>& magic);
// True when the before-packing step rebuilds a file of this extension whenever its side files
// are there (textures, message tables): the caller reads such a file whole, once, and the
// rebuilt bytes are compared with those instead of the file being read again.
bool BeforePackingRebuildsByExtension(const std::string& ext);

// Single-file mode for a name that is neither an archive nor a folder: type is the lower-case
// text after the file name's last "." (at most 4 characters), base the name before it, data the
// whole file where SingleFileReadsWhole() says so (empty otherwise).
bool SingleFileReadsWhole(const std::string& type, const std::array<std::uint8_t, 4>& magic);
void RunSingleFileConverter(const std::string& type, const std::string& base,
                            const std::array<std::uint8_t, 4>& magic, std::span<const std::uint8_t> data);

// The files besides the given one that RunSingleFileConverter reads or writes for this type, base
// and magic: side files and the resource rebuilt from them.
std::vector<std::string> SingleFileConverterFiles(const std::string& type, const std::string& base,
                                                  const std::array<std::uint8_t, 4>& magic);
