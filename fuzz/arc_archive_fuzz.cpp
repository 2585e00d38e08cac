// Any bytes as an .arc archive, extracted and listed by tessary in a scratch folder. The
// archive key is a test key of our own, so that enciphered archives are deciphered too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "arc_tool/command_line.h"

namespace {

// The scratch folder, made once and of this process alone, so that several workers can run side by
// side, and removed when the process ends; the working folder stays, since libFuzzer keeps its
// corpus paths relative to it.
struct ScratchFolder {
    std::filesystem::path path;
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

const std::filesystem::path& scratch_folder() {
    static const ScratchFolder folder = [] {
        std::random_device random;
        std::filesystem::path made;
        do {
            made = std::filesystem::temp_directory_path() / ("tessary_fuzz_" + std::to_string(random()));
        } while (!std::filesystem::create_directory(made));
        setenv("TESSARY_ARC_KEY", "fuzzing-key-of-fifty-five-characters-for-tests-only-xyz", 1);
        return ScratchFolder{made};
    }();
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path archive = scratch_folder() / "f.arc";
    {
        std::ofstream file(archive, std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    RunTessary({"-x", "-silent", archive.string()});
    RunTessary({"-l", "-silent", archive.string()});
    std::error_code error;
    std::filesystem::remove_all(scratch_folder() / "f", error);
    return 0;
}
