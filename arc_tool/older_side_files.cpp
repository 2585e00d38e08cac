/*
 * Gathers, during extraction, the packing rebuild ways of each entry that would use side files
 * already standing before this run. After the run it warns about placed entries whose rebuild
 * would read such leftover side files rather than ones the run wrote. Note keeps, per way, which
 * of its side files stood, using folders_.FileStood. Report then checks each way against the side
 * files the WriteRun wrote and names the entries, their older files and the switches that rebuild
 * them.
 */
#include "arc_tool/older_side_files.h"

#include <algorithm>

#include "arc_tool/extraction_folders.h"
#include "arc_tool/log.h"
#include "arc_tool/write_run.h"

namespace {

// "a", "a and b", "a, b and c".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // {"a","b","c"} gives "a, b and c"; only the last join uses " and ".
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// What is told of one entry.
struct Told {
    // Points into noted_, which Report does not change, so it stays valid while told is used.
    const std::string* entry;
    std::vector<std::string> older;  // the side files older than the entry
    std::string switches;            // "-tex or -tex -renameconvtex"
    std::string from;                // what packing rebuilds it from
};

}  // namespace

void OlderSideFiles::Note(const std::string& entry_path, std::vector<PackingRebuild> ways) {
    Noted noted{entry_path, {}, {}};
    for (PackingRebuild& way : ways) {
        std::vector<bool> stood;
        // One flag per side file, in way.sideFiles order; Report indexes stood[w][f] by that
        // order.
        for (const std::string& path : way.sideFiles) stood.push_back(folders_.FileStood(path));
        // Only a way that finds a side file of the earlier extraction can tell anything.
        if (std::find(stood.begin(), stood.end(), true) == stood.end()) continue;
        noted.ways.push_back(std::move(way));
        noted.stood.push_back(std::move(stood));
    }
    // An entry none of whose ways found a standing side file is not kept, so Report never sees it.
    if (!noted.ways.empty()) noted_.push_back(std::move(noted));
}

void OlderSideFiles::Report(const std::unordered_set<std::string>& placed, const WriteRun& run) const {
    std::vector<Told> told;
    std::unordered_set<std::string> entries_told;  // an entry written twice is told once
    for (const Noted& noted : noted_) {
        // Only entries that were put in place are told, and an entry noted twice is told once,
        // from its first note.
        if (!placed.contains(noted.entry) || !entries_told.insert(noted.entry).second) continue;
        Told entry{&noted.entry, {}, {}, {}};
        std::vector<std::string> froms;
        bool all_older = true;
        for (std::size_t w = 0; w < noted.ways.size(); ++w) {
            const PackingRebuild& way = noted.ways[w];
            std::vector<std::string> older;
            bool complete = true;
            for (std::size_t f = 0; f < way.sideFiles.size(); ++f) {
                const std::string& path = way.sideFiles[f];
                const bool written = run.WroteSideFile(path);
                // A side file is older when this run did not write it but it stood before. One
                // neither written nor standing leaves the way incomplete.
                if (!written && noted.stood[w][f]) {
                    older.push_back(path);
                } else if (!written) {
                    complete = false;
                }
            }
            // Packing takes an entry that lacks one of the side files as it stands.
            if (!complete || older.empty()) continue;
            // Take side files {a.png, a.txt}, both standing and unwritten: older holds 2 of 2 and
            // all_older stays true. Had a.txt been written, older would hold only a.png and
            // all_older turns false.
            if (older.size() != way.sideFiles.size()) all_older = false;
            for (std::string& path : older) {
                if (std::find(entry.older.begin(), entry.older.end(), path) == entry.older.end())
                    entry.older.push_back(std::move(path));
            }
            entry.switches += (entry.switches.empty() ? "" : " or ") + way.switches;
            froms.push_back(JoinNames(way.sideFiles));
        }
        if (entry.older.empty()) continue;
        // When every told way reads only older files, the files just named are the source: "that
        // file" or "them". Otherwise each way's full side-file list is named, joined by " or from
        // ".
        if (all_older) {
            entry.from = entry.older.size() == 1 ? "that file" : "them";
        } else {
            for (const std::string& from : froms) entry.from += (entry.from.empty() ? "" : " or from ") + from;
        }
        told.push_back(std::move(entry));
    }
    // Up to kEntriesOneByOne entries get a full warning each; more give one count line and a short
    // line per entry.
    if (told.size() <= kEntriesOneByOne) {
        for (const Told& entry : told) {
            const bool one = entry.older.size() == 1;
            LogMessage("Warning: %s, %s older than %s, %s beside it: packing with %s rebuilds it from %s.\n",
                       JoinNames(entry.older).c_str(), one ? "a side file" : "side files", entry.entry->c_str(),
                       one ? "stays" : "stay", entry.switches.c_str(), entry.from.c_str());
        }
        return;
    }
    LogMessage(
        "Warning: %i entries stand beside side files older than themselves, which stay: packing with the "
        "switches named rebuilds each from its side files.\n",
        static_cast<int>(told.size()));
    for (const Told& entry : told) {
        LogMessage("  %s: %s (%s)\n", entry.entry->c_str(), JoinNames(entry.older).c_str(),
                   entry.switches.c_str());
    }
}
