// Times the real tessary program on its converter roads and on re-extraction, each against a
// floor measured in the same run, and prints the ratios:
//
//   1. "-c -pc -nocomp -tex" over 2000 small textures with their side files, against the same
//      "-c" without "-tex" (and once more with every texture's image edited before the run);
//   2. "-x" of a 2000-entry archive over an existing extraction, against "-x" into a fresh folder;
//   3. a 4096 x 4096 DXT5 texture with mips to DDS and back, against "cp" of the same bytes;
//   4. an XFS of about 58 MB of nested objects to text and XML, against "cp" of the XML, with the
//      peak memory of the run and the same at half the size;
//   5. the XML back to XFS while packing, against packing without "-xfs";
//   6. a GMD of 100,000 messages to text and back, against "cp" of both files.
//
// Every input is made here. Each time is the best of the rounds, since other work on the machine
// only ever adds time.
//
//   tessary_convert_bench [work folder] [rounds=3]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "arc_tool/converters/xfs/tests/xfs_test_files.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

std::string tessary;
int rounds = 3;

void Put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Remove(std::initializer_list<const char*> paths) {
    for (const char* path : paths) fs::remove_all(path);
}

// Runs a program and gives its time in seconds; peak is set to its largest resident size.
double Run(const std::vector<std::string>& argv, std::uint64_t* peak = nullptr) {
    const auto start = Clock::now();
    platform::ChildOptions options;
    options.out = platform::Output::discard;
    options.err = platform::Output::discard;
    const platform::ChildResult result = platform::run_child(argv, options);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!result.started) {
        std::fprintf(stderr, "Could not start %s\n", argv[0].c_str());
        std::exit(2);
    }
    if (peak != nullptr) *peak = std::max(*peak, result.peak_memory);
    return seconds;
}

double Tessary(std::vector<std::string> arguments, std::uint64_t* peak = nullptr) {
    arguments.insert(arguments.begin(), {tessary, "-silent"});
    return Run(arguments, peak);
}

double Copy(const char* from, const char* to) {
    fs::remove(to);
    return Run({"cp", from, to});
}

// The best time of the rounds; prepare runs untimed before each.
double Best(const std::function<void()>& prepare, const std::function<double()>& timed) {
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        best = std::min(best, timed());
    }
    return best;
}

void Row(const char* road, double seconds, const char* floor, double floor_seconds, double goal) {
    std::printf("%-44s %8.3f s | %-30s %8.3f s | ratio %6.2f (goal <= %.1f)\n", road, seconds, floor,
                floor_seconds, seconds / floor_seconds, goal);
}

bool Missing(const char* path) {
    if (fs::exists(path)) return false;
    std::fprintf(stderr, "tessary did not write %s\n", path);
    return true;
}

// An RE6 texture of DXT type 23 (DXT5) or 19 (DXT1), all levels down to 1 x 1, bytes from seed.
Bytes Texture(std::uint32_t size, bool dxt5, std::uint32_t seed) {
    std::uint32_t levels = 0, data = 0;
    for (std::uint32_t side = size;; side /= 2) {
        ++levels;
        data += ((side + 3) / 4) * ((side + 3) / 4) * (dxt5 ? 16 : 8);
        if (side == 1) break;
    }
    Bytes out;
    Put32(out, 0x00584554);
    Put32(out, 0x01020304);
    Put32(out, ((size * 2048 + size / 4) << 8) | levels);
    Put32(out, 0x33220011u | (dxt5 ? 23u : 19u) << 8);
    std::uint32_t offset = 16 + 4 * levels;
    for (std::uint32_t side = size, level = 0; level < levels; ++level, side = std::max(side / 2, 1u)) {
        Put32(out, offset);
        offset += ((side + 3) / 4) * ((side + 3) / 4) * (dxt5 ? 16 : 8);
    }
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint32_t i = 0; i < data; ++i) {
        state = state * 1103515245u + 12345u;
        out.push_back(static_cast<std::uint8_t>(state >> 16));
    }
    return out;
}

// Text-like bytes that deflate about as game data does.
Bytes EntryBytes(std::uint32_t size, std::uint32_t seed) {
    static const char* const kWords[] = {"stage ", "model ", "motion ", "effect ", "\r\n", "0.250 "};
    Bytes out;
    std::uint32_t state = seed;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        for (const char* c = kWords[(state >> 16) % 6]; *c != 0; ++c) out.push_back(static_cast<std::uint8_t>(*c));
        out.push_back(static_cast<std::uint8_t>(state >> 24));
        out.push_back(static_cast<std::uint8_t>(state >> 8));
    }
    out.resize(size);
    return out;
}

// An XFS of groups of 660 items (an array holds at most 1000 elements), each item an object with a
// number, a position, a name, a weight and a child object.
Bytes Xfs(std::uint32_t groups) {
    using namespace xfs_test;
    constexpr std::uint32_t kItems = 660;
    File file;
    file.structs.push_back({0x00C0FFEE, 0, {{"groups", kClass}}});
    file.structs.push_back({0x10101010, 0, {{"items", kClass}}});
    file.structs.push_back({0x11111111, 0,
                            {{"id", kU32}, {"position", kVector3}, {"name", kString}, {"weight", kF32},
                             {"child", kClass}}});
    file.structs.push_back({0x22222222, 0, {{"value", kS32}, {"scale", kF32}}});
    std::uint16_t serial = 0;
    Values values;
    values.data.reserve(std::size_t{groups} * kItems * 100 + 64);
    values.Root([&](Values& root) {
        root.U32(groups);
        for (std::uint32_t g = 0; g < groups; ++g) {
            root.Object(1, ++serial, [&](Values& group) {
                group.U32(kItems);
                for (std::uint32_t i = g * kItems; i < (g + 1) * kItems; ++i) {
                    group.Object(2, ++serial, [&](Values& item) {
                        const auto n = static_cast<float>(i);
                        item.U32(1).U32(i);
                        item.U32(1).F32(n * 0.5f).F32(-n).F32(n * 0.125f + 3.0f).F32(0);
                        item.U32(1).Text("item_" + std::to_string(i));
                        item.U32(1).F32(1.0f / (n + 1.0f));
                        item.U32(1).Object(3, ++serial, [&](Values& child) {
                            child.U32(1).U32(static_cast<std::uint32_t>(-static_cast<std::int32_t>(i % 1000)));
                            child.U32(1).F32(n * 0.001f);
                        });
                    });
                }
            });
        }
    });
    file.values = std::move(values.data);
    return Build(file);
}

// A GMD table of version 0x10302 of the pc byte order.
Bytes Gmd(std::uint32_t messages) {
    std::string texts;
    for (std::uint32_t i = 0; i < messages; ++i)
        texts += "Message " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog." + '\0';
    Bytes out;
    for (std::uint32_t v : {0x444D47u, 0x10302u, 1u, 0u, 0u, 0u, messages, 0u,
                            static_cast<std::uint32_t>(texts.size()), 7u})
        Put32(out, v);
    for (char c : std::string("TextWeb", 8)) out.push_back(static_cast<std::uint8_t>(c));
    out.insert(out.end(), texts.begin(), texts.end());
    return out;
}

void TextureRows() {
    for (std::uint32_t i = 0; i < 2000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "tex/set%02u/t%04u.tex", i % 20, i);
        WriteFile(name, Texture(64, false, i));
    }
    Tessary({"-c", "-pc", "-dd", "tex"});
    Tessary({"-x", "-pc", "-dd", "-tex", "tex.arc"});  // the side files beside every texture
    if (Missing("tex/set00/t0000.dds") || Missing("tex/set00/t0000.txt")) return;
    const auto pack = [](bool tex) {
        return [tex] {
            std::vector<std::string> arguments{"-c", "-pc", "-nocomp", "-dd"};
            if (tex) arguments.push_back("-tex");
            arguments.push_back("tex");
            return Tessary(arguments);
        };
    };
    const double with_tex = Best([] {}, pack(true));
    const double without = Best([] {}, pack(false));
    Row("-c -nocomp -tex, 2000 textures and side files", with_tex, "-c -nocomp without -tex", without, 1.3);

    // The same with every image edited, so that every texture is written anew.
    int edit = 0;
    const double edited = Best(
        [&edit] {
            ++edit;
            for (std::uint32_t i = 0; i < 2000; ++i) {
                char name[64];
                std::snprintf(name, sizeof name, "tex/set%02u/t%04u.dds", i % 20, i);
                std::fstream dds(name, std::ios::binary | std::ios::in | std::ios::out);
                dds.seekp(200);
                dds.put(static_cast<char>(edit));
            }
        },
        pack(true));
    std::printf("  with every image edited: %.3f s, ratio %.2f\n", edited, edited / without);
    Remove({"tex", "tex.arc"});
}

void ExtractionRow() {
    for (std::uint32_t i = 0; i < 2000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "ex/d%02u/f%04u.%08X", i % 40, i, 0x10000000u + i % 50);
        WriteFile(name, EntryBytes(3000 + (i * 7919) % 4000, i));
    }
    Tessary({"-c", "-pc", "ex"});
    fs::rename("ex", "ex.source");
    const double fresh = Best([] { Remove({"ex"}); }, [] { return Tessary({"-x", "-pc", "ex.arc"}); });
    Tessary({"-x", "-pc", "ex.arc"});
    const double over = Best([] {}, [] { return Tessary({"-x", "-pc", "ex.arc"}); });
    char road[96];
    std::snprintf(road, sizeof road, "-x over an extraction (%.1f MB archive)",
                  static_cast<double>(fs::file_size("ex.arc")) / 1e6);
    Row(road, over, "-x into a fresh folder", fresh, 1.5);
    Remove({"ex", "ex.source", "ex.arc"});
}

void LargeTextureRow() {
    WriteFile("big.tex", Texture(4096, true, 7));
    const double to_dds = Best([] { Remove({"big.dds", "big.txt"}); }, [] { return Tessary({"big.tex"}); });
    if (Missing("big.dds")) return;
    const double to_tex = Best([] { Remove({"big.tex"}); }, [] { return Tessary({"big.dds"}); });
    if (Missing("big.tex")) return;
    const double copy_tex = Best([] {}, [] { return Copy("big.tex", "copy.bin"); });
    const double copy_dds = Best([] {}, [] { return Copy("big.dds", "copy.bin"); });
    char road[96];
    std::snprintf(road, sizeof road, "TEX -> DDS, 4096 x 4096 DXT5, %.1f MB",
                  static_cast<double>(fs::file_size("big.tex")) / 1e6);
    Row(road, to_dds, "cp of the TEX", copy_tex, 3);
    Row("DDS -> TEX", to_tex, "cp of the DDS", copy_dds, 3);
    Remove({"big.tex", "big.dds", "big.txt", "copy.bin"});
}

void XfsRows() {
    double seconds[2] = {}, megabytes[2] = {};
    for (int half = 1; half >= 0; --half) {
        WriteFile("big.xfs", Xfs(half ? 500 : 1000));
        std::uint64_t peak = 0;
        seconds[half] = Best([] { Remove({"big.xfs.txt", "big.xfs.xml"}); },
                             [&peak] { return Tessary({"big.xfs"}, &peak); });
        if (Missing("big.xfs.xml")) return;
        const double xfs = static_cast<double>(fs::file_size("big.xfs"));
        megabytes[half] = xfs / 1e6;
        if (half) continue;
        const double copy = Best([] {}, [] { return Copy("big.xfs.xml", "copy.bin"); });
        char road[96];
        std::snprintf(road, sizeof road, "XFS -> text + XML, %.1f MB (XML %.1f MB)", megabytes[0],
                      static_cast<double>(fs::file_size("big.xfs.xml")) / 1e6);
        Row(road, seconds[0], "cp of the XML", copy, 10);
        const double peak_mb = static_cast<double>(peak) / 1e6;
        std::printf("  peak memory %.1f MB = %.2f x the XFS (goal <= 3 x the XFS + 64 MB = %.1f MB)\n", peak_mb,
                    peak_mb / megabytes[0], 3 * megabytes[0] + 64);
    }
    std::printf("  per MB: %.4f s at %.1f MB, %.4f s at %.1f MB (linear when equal)\n", seconds[1] / megabytes[1],
                megabytes[1], seconds[0] / megabytes[0], megabytes[0]);

    // Packed without a game table, the file is named by a type hash; its side files follow it.
    fs::create_directories("xfspack");
    fs::rename("big.xfs", "xfspack/big.0ABCDEF0");
    fs::rename("big.xfs.txt", "xfspack/big.0ABCDEF0.txt");
    fs::rename("big.xfs.xml", "xfspack/big.0ABCDEF0.xml");
    const double with_xfs = Best([] {}, [] { return Tessary({"-c", "-pc", "-nocomp", "-xfs", "xfspack"}); });
    const double without = Best([] {}, [] { return Tessary({"-c", "-pc", "-nocomp", "xfspack"}); });
    Row("XML -> XFS while packing (-c -nocomp -xfs)", with_xfs, "-c -nocomp without -xfs", without, 5);
    Remove({"xfspack", "xfspack.arc", "copy.bin"});
}

void GmdRow() {
    WriteFile("big.gmd", Gmd(100000));
    const double to_text = Best([] { Remove({"big.txt"}); }, [] { return Tessary({"big.gmd"}); });
    if (Missing("big.txt")) return;
    const double to_gmd = Best([] { Remove({"big.gmd"}); }, [] { return Tessary({"big.txt"}); });
    if (Missing("big.gmd")) return;
    const double copy = Best([] {}, [] { return Copy("big.gmd", "copy.bin") + Copy("big.txt", "copy.txt"); });
    char road[96];
    std::snprintf(road, sizeof road, "GMD -> text -> GMD, 100000 messages, %.1f MB",
                  static_cast<double>(fs::file_size("big.gmd")) / 1e6);
    Row(road, to_text + to_gmd, "cp of the GMD and the text", copy, 4);
    Remove({"big.gmd", "big.txt", "copy.bin", "copy.txt"});
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? fs::absolute(argv[1]) : fs::temp_directory_path() / "tessary_convert_bench";
    if (argc > 2) rounds = std::max(1, std::atoi(argv[2]));
    tessary = platform::from_path(platform::executable_path().parent_path() /
                                  platform::to_path("tessary" + std::string(platform::exe_suffix)));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::current_path(work);

    std::printf("tessary against its floors, best of %d (seconds)\n", rounds);
    TextureRows();
    ExtractionRow();
    LargeTextureRow();
    XfsRows();
    GmdRow();

    fs::current_path(work.parent_path());
    fs::remove_all(work);
    return 0;
}
