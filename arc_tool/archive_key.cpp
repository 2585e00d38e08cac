#include "arc_tool/archive_key.h"

#include <cstdlib>
#include <fstream>

#include "arc_tool/blowfish.h"
#include "arc_tool/log.h"
#include "platform/platform.h"

std::optional<std::string> FindArchiveKey() {
    if (const char* value = std::getenv(kArchiveKeyVariable); value != nullptr && *value != '\0') {
        return std::string(value);
    }
    const std::filesystem::path program = platform::executable_path();
    if (program.empty()) return std::nullopt;
    std::ifstream file(program.parent_path() / kArchiveKeyFileName, std::ios::binary);
    if (!file) return std::nullopt;
    std::string line;
    std::getline(file, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

bool PrepareArchiveKey() {
    const std::optional<std::string> key = FindArchiveKey();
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
