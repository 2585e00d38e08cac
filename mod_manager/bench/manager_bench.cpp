// Throughput of the mod manager's MD5 next to md5sum on one large file, and of its backup
// copy next to its floor on the same game stand-in: cp of the same files followed by a sync of
// the copies, since the backup's copies are on the disk before they take their names. Not a
// test: it prints numbers.
//
//     manager_bench [MiB]     (size of the MD5 file and of the archives together; default 256)
//
// Every figure is the best of three runs with the files read from the page cache.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/mods_and_backups/md5.h"
#include "platform/platform.h"
#include "platform/testing.h"

namespace fs = std::filesystem;
using namespace mod_manager;

namespace {

constexpr std::uint64_t mib = 1024 * 1024;

void write_random_file(const fs::path& path, std::uint64_t size, std::uint32_t seed) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::mt19937 random(seed);
    std::vector<std::uint32_t> chunk(mib / 4);
    std::ofstream out(path, std::ios::binary);
    for (std::uint64_t written = 0; written < size; written += mib) {
        for (auto& word : chunk) word = random();
        out.write(reinterpret_cast<const char*>(chunk.data()),
                  static_cast<std::streamsize>(std::min(mib, size - written)));
    }
}

// Best wall time of three runs, in seconds; prepare runs untimed before each.
double best_of_three(const std::function<void()>& prepare, const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        prepare();
        const std::int64_t start = platform::monotonic_ns();
        run();
        best = std::min(best, static_cast<double>(platform::monotonic_ns() - start) / 1e9);
    }
    return best;
}

// The result lines, printed together at the end (the backup feature prints its progress).
std::string results;

void report(const char* what, double bytes, double ours, double theirs, const char* other, double aim) {
    const double our_rate = bytes / mib / ours;
    const double their_rate = bytes / mib / theirs;
    char line[200];
    std::snprintf(line, sizeof line,
                  "%-12s %7.0f MiB: ours %7.1f MiB/s, %-6s %7.1f MiB/s, ratio %.2f (aim >= %.2f)\n", what,
                  bytes / mib, our_rate, other, their_rate, our_rate / their_rate, aim);
    results += line;
}

bool run_tool(const std::vector<std::string>& argv, std::string* output = nullptr) {
    platform::ChildOptions options;
    options.out = platform::Output::capture;
    const platform::ChildResult result = platform::run_child(argv, options);
    if (output) *output = result.output;
    return result.started && result.exit_code == 0;
}

// "sync" with every file below the folder: each file's data reach the disk before it returns,
// as the backup's copies do.
std::vector<std::string> sync_command(const fs::path& folder) {
    std::vector<std::string> argv = {"sync"};
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) argv.push_back(entry.path().string());
    }
    return argv;
}

void bench_md5(std::uint64_t size) {
    write_random_file("big.bin", size, 1);
    std::string ours;
    std::string theirs;
    const double our_time = best_of_three([] {}, [&] { ours = md5_hex_of_file("big.bin"); });
    const double their_time = best_of_three([] {}, [&] { run_tool({"md5sum", "big.bin"}, &theirs); });
    if (theirs.substr(0, 32) != ours) results += "MD5 DIGESTS DIFFER: " + ours + " / " + theirs + "\n";
    report("MD5", static_cast<double>(size), our_time, their_time, "md5sum", 0.8);
    fs::remove("big.bin");
}

void bench_backup(std::uint64_t size) {
    const std::uint64_t archive_size = 16 * mib;
    const std::uint64_t archives = std::max<std::uint64_t>(1, size / archive_size);
    const std::uint64_t songs = 64;
    std::uint32_t seed = 2;
    for (std::uint64_t i = 0; i < archives; ++i) {
        write_random_file("game/nativeDX11x64/arc/pc/archive" + std::to_string(i) + ".arc", archive_size,
                          seed++);
    }
    for (std::uint64_t i = 0; i < songs; ++i) {
        write_random_file("game/nativeDX11x64/sound/bgm/set" + std::to_string(i % 4) + "/wav/song" +
                              std::to_string(i) + ".sngw",
                          mib, seed++);
    }
    const double bytes = static_cast<double>(archives * archive_size + songs * mib);

    app.steam_path = "game";
    app.steam_path_found = true;
    platform::testing::use_scripted_input("");  // the DONE wait ends at once
    const double our_time =
        best_of_three([] { fs::remove_all("backup"); },
                      [] {
                          try {
                              create_backup();  // no backup folder yet, so no question first
                          } catch (const FeatureEnded&) {
                          }
                      });
    const double their_time =
        best_of_three([] { fs::remove_all("cp_backup"); },
                      [] {
                          fs::create_directories("cp_backup");
                          run_tool({"cp", "-r", "game/nativeDX11x64/arc/pc", "cp_backup/arc"});
                          run_tool({"cp", "-r", "game/nativeDX11x64/sound", "cp_backup/sound"});
                          run_tool(sync_command("cp_backup"));
                      });
    report("backup copy", bytes, our_time, their_time, "cp+sync", 1 / 1.2);
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t size = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256) * mib;
    const fs::path folder =
        fs::temp_directory_path() / ("tavroc_bench_" + std::to_string(platform::monotonic_ns()));
    fs::create_directories(folder);
    fs::current_path(folder);

    bench_md5(size);
    bench_backup(size);
    std::printf("\n%s", results.c_str());

    fs::current_path(folder.parent_path());
    fs::remove_all(folder);
    return 0;
}
