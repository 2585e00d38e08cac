// Generates a folder of about 2000 files and 200 MB of mixed data, packs it with "-c", extracts
// the archive with "-x", and prints both times next to the time plain zlib takes to deflate
// (level 6) and inflate the same files in one loop.
//
//   tessary_bench [work folder] [entries] [megabytes] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "arc_tool/command_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed seconds on the steady clock, which never runs backwards, so time changes cannot distort
// the timings.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Text-like, binary-table-like and incompressible files in turn.
std::vector<std::uint8_t> MakeFile(std::mt19937& rng, std::size_t size, int kind) {
    std::vector<std::uint8_t> data(size);
    static const char* kWords[] = {"texture ", "model ", "stage ",    "effect ",
                                   "motion ",  "sound ", "layout\r\n"};
    // kind 0 repeats words from the seven-word list until size is reached, cutting the last word
    // short; kind 1 fills table-like rows of 16 bytes; any other kind is random bytes that hardly
    // compress.
    switch (kind % 3) {
        case 0:
            for (std::size_t i = 0; i < size;) {
                const char* word = kWords[rng() % 7];
                for (const char* c = word; *c && i < size; ++c) data[i++] = static_cast<std::uint8_t>(*c);
            }
            break;
        case 1:
            for (std::size_t i = 0; i < size; ++i) {
                // Each 16-byte row starts with four small values below 8, then repeats the low
                // byte of the row number: at i = 20, 20 % 16 = 4, so the byte is (20 / 16) & 0xFF
                // = 1.
                data[i] = static_cast<std::uint8_t>(i % 16 < 4 ? rng() % 8 : (i / 16) & 0xFF);
            }
            break;
        default:
            for (auto& byte : data) byte = static_cast<std::uint8_t>(rng());
            break;
    }
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path work =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "tessary_bench";
    const int entries = argc > 2 ? std::atoi(argv[2]) : 2000;
    // Megabytes are decimal, so the default 200 means 200,000,000 bytes.
    const std::size_t total = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 200) * 1000 * 1000;
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "bench");
    std::mt19937 rng(12345);
    std::vector<std::vector<std::uint8_t>> files;
    // Each file gets between average/2 and average/2 + average - 1 bytes, so the sizes centre on
    // the average; the defaults give 100,000, hence 50,000 to 149,999 bytes.
    const std::size_t average = total / static_cast<std::size_t>(entries);
    for (int i = 0; i < entries; ++i) {
        const std::size_t size = average / 2 + rng() % average;
        files.push_back(MakeFile(rng, size, i));
        char name[64];
        // Spreads the files over 40 folders, each with an eight-hex-digit extension cycling
        // through 50 values; for example, i = 41 gives d01/f00041.10000029.
        std::snprintf(name, sizeof name, "d%02d/f%05d.%08X", i % 40, i,
                      0x10000000u + static_cast<unsigned>(i % 50));
        const std::filesystem::path path = work / "bench" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(files.back().data()),
                   static_cast<std::streamsize>(files.back().size()));
    }
    std::size_t bytes = 0;
    for (const auto& f : files) bytes += f.size();
    // The tool is run with relative names, so "bench" and "bench.arc" must resolve inside work.
    std::filesystem::current_path(work);

    // Each measurement is the best of a few rounds, since other work on the machine only ever
    // adds time.
    double create = 1e9, extract = 1e9, deflate_time = 1e9, inflate_time = 1e9, write_time = 1e9;
    std::vector<std::uint8_t> packed, unpacked;
    for (int round = 0; round < rounds; ++round) {
        // Removes the previous round's moved folder, since the rename below needs "source" to be
        // absent.
        std::filesystem::remove_all("source");
        auto start = Clock::now();
        RunTessary({"-silent", "-c", "-pc", "bench"});
        create = std::min(create, Seconds(start));
        // Moves the packed folder aside so that extraction runs without the original files in
        // place.
        std::filesystem::rename("bench", "source");
        start = Clock::now();
        RunTessary({"-silent", "-x", "-pc", "bench.arc"});
        extract = std::min(extract, Seconds(start));

        // The floor: deflate every file at level 6 and inflate what compression shrank.
        double deflate_round = 0, inflate_round = 0;
        for (const auto& f : files) {
            // compressBound is zlib's worst-case output size, so compress2 always has room.
            packed.resize(compressBound(static_cast<uLong>(f.size())));
            uLongf packed_size = static_cast<uLongf>(packed.size());
            start = Clock::now();
            compress2(packed.data(), &packed_size, f.data(), static_cast<uLong>(f.size()), 6);
            deflate_round += Seconds(start);
            if (packed_size >= f.size()) continue;
            unpacked.resize(f.size());
            uLongf unpacked_size = static_cast<uLongf>(unpacked.size());
            start = Clock::now();
            // Only the decompression call is timed, not the buffer resizing around it.
            uncompress(unpacked.data(), &unpacked_size, packed.data(), packed_size);
            inflate_round += Seconds(start);
        }
        // The file system's share: writing the same files plainly, as extraction must.
        std::filesystem::remove_all("plain");
        start = Clock::now();
        for (std::size_t i = 0; i < files.size(); ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "plain/d%02zu/f%05zu", i % 40, i);
            const std::filesystem::path path(name);
            // File i lies in folder i % 40, so files 0 to 39 each meet their folder first;
            // creating the folders there keeps directory creation out of the later files' work.
            if (i < 40) std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(files[i].data()),
                       static_cast<std::streamsize>(files[i].size()));
        }
        write_time = std::min(write_time, Seconds(start));
        // Deflate and inflate times are sums over every file of a round, and the best round is
        // kept, as with the other measurements.
        deflate_time = std::min(deflate_time, deflate_round);
        inflate_time = std::min(inflate_time, inflate_round);
    }

    std::printf("%d entries, %.1f MB, archive %.1f MB\n", entries, static_cast<double>(bytes) / 1e6,
                static_cast<double>(std::filesystem::file_size("bench.arc")) / 1e6);
    std::printf("creation   %7.3f s   zlib deflate %7.3f s   ratio %.2f\n", create, deflate_time,
                create / deflate_time);
    std::printf("extraction %7.3f s   zlib inflate %7.3f s   ratio %.2f\n", extract, inflate_time,
                extract / inflate_time);
    std::printf("plain write of the files %.3f s: extraction over inflate + write %.2f\n", write_time,
                extract / (inflate_time + write_time));
    std::printf("both       %7.3f s   zlib both    %7.3f s   ratio %.2f\n", create + extract,
                deflate_time + inflate_time, (create + extract) / (deflate_time + inflate_time));
    // Steps out of work first, since the current folder cannot be removed from inside it.
    std::filesystem::current_path(work.parent_path());
    std::filesystem::remove_all(work);
    return 0;
}
