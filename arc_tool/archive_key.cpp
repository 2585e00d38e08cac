/*
 * Finds the archive key and passes it to the Blowfish key setup. The environment variable wins
 * when it is set and non-empty. Otherwise the first line of the key file beside the executable is
 * used, and that file is registered as a run input. PrepareArchiveKey refuses a missing key or one
 * of the wrong length before the cipher is set up.
 */
#include "arc_tool/archive_key.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "arc_tool/blowfish.h"
#include "arc_tool/file_io.h"
#include "arc_tool/log.h"
#include "arc_tool/run_files.h"
#include "platform/platform.h"

std::optional<std::string> FindArchiveKey() {
    if (const char* value = std::getenv(kArchiveKeyVariable); value != nullptr && *value != '\0') {
        return std::string(value);
    }
    const std::filesystem::path program = platform::executable_path();
    // Without a known program path there is no folder in which to look for the key file.
    if (program.empty()) return std::nullopt;
    // Read whole, as it is small: the opening never waits, whatever stands at the name.
    const std::filesystem::path key_file = program.parent_path() / kArchiveKeyFileName;
    platform::WholeFile file;
    if (!file.open(key_file)) {
        // Only a name that is not a regular file is logged here; any other failure to open simply
        // yields no key.
        if (file.failure() == platform::WholeFile::Failure::not_regular)
            LogNotRegularFile(platform::from_path(key_file));
        return std::nullopt;
    }
    // The run reads it: nothing the run writes takes its place.
    AddRunFile(platform::from_path(key_file), RunFileRole::kInput);
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    std::string line(text.substr(0, text.find('\n')));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

bool PrepareArchiveKey() {
    const std::optional<std::string> key = FindArchiveKey();
    // Both a missing key and a wrong length lead to the same message, and BlowfishInitKey is
    // reached only with exactly 55 characters.
    if (!key || key->size() != kArchiveKeyLength) {
        LogMessage(
            "Error: Enciphered archives need the archive key of %i characters. Set it in the "
            "environment variable %s or on the first line of %s beside the program.\n",
            static_cast<int>(kArchiveKeyLength), kArchiveKeyVariable, kArchiveKeyFileName);
        return false;
    }
    BlowfishInitKey(*key);
    return true;
}
