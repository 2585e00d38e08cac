// Test helper, not shipped: holds a file open for reading, as a game that runs holds its
// archives, until its standard input ends. On Windows others may read the file meanwhile, but
// not write, rename or remove it.
//
//   hold_file_open FILE
//
// Prints "holding FILE" once the file is open; ends with 1 when it cannot be opened.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = platform::program_arguments(argc, argv);
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: hold_file_open FILE\n");
        return 2;
    }
    const std::filesystem::path file = platform::to_path(arguments[0]);
#ifdef _WIN32
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool open = handle != INVALID_HANDLE_VALUE;
#else
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool open = fd >= 0;
#endif
    if (!open) {
        std::fprintf(stderr, "cannot open %s\n", arguments[0].c_str());
        return 1;
    }
    std::printf("holding %s\n", arguments[0].c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
#ifdef _WIN32
    ::CloseHandle(handle);
#else
    ::close(fd);
#endif
    return 0;
}
