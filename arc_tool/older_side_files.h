// Side files of an earlier extraction that stay beside an entry this run extracted without the
// converter that wrote them: extracted with "-tex", say, and again without it. They may hold the
// user's edits, so they are never removed; but packing with that converter's switch would
// rebuild the new entry from them, so the extraction says so.
//
// An entry is told when a way of packing (OtherPackingRebuilds) finds all the side files it reads
// beside the entry once the run is done, and at least one of them stood there before the run and
// was not written by it: "Warning: <side files>, side files older than <entry>, stay beside it:
// packing with <switch> rebuilds it from them.". Where more than kEntriesOneByOne entries are
// told, one "Warning: " line says how many and a list names each entry with its side files and
// switches, one line each.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "arc_tool/converter_dispatch.h"

class ExtractionFolders;
class WriteRun;

class OlderSideFiles {
  public:
    static constexpr std::size_t kEntriesOneByOne = 10;

    // folders: the folders of the run, listed before it wrote there.
    explicit OlderSideFiles(const ExtractionFolders& folders) : folders_(folders) {}

    // After the entry's file at path was written (or found holding these bytes already), with the
    // ways of packing that would rebuild it from side files its converter did not write.
    void Note(const std::string& entry_path, std::vector<PackingRebuild> ways);

    // Once the run has put its files in place: tells the entries above among those put in place
    // (placed, by the paths Note was given).
    void Report(const std::unordered_set<std::string>& placed, const WriteRun& run) const;

  private:
    struct Noted {
        std::string entry;
        std::vector<PackingRebuild> ways;
        std::vector<std::vector<bool>> stood;  // of each way's side files: it stood before the run
    };

    const ExtractionFolders& folders_;
    std::vector<Noted> noted_;
};
