// Child program of the process tests. Commands, one per argument, in order:
//   args           print every later argument on a line of its own, between [ and ]
//   out:TEXT       print TEXT and a line end on standard output
//   err:TEXT       print TEXT and a line end on the error stream
//   stdin          copy standard input to standard output
//   exit:N         end with exit code N
//   pid            print the child's own process number
//   pid-to:FILE    write the child's own process number and a line end to FILE
//   wait-for:FILE  wait until FILE exists (for a minute at most)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/platform.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* command = argv[i];
        if (std::strcmp(command, "args") == 0) {
            for (int j = i + 1; j < argc; ++j) std::printf("[%s]\n", argv[j]);
            return 0;
        }
        if (std::strncmp(command, "out:", 4) == 0) {
            std::printf("%s\n", command + 4);
            std::fflush(stdout);
        } else if (std::strncmp(command, "err:", 4) == 0) {
            std::fprintf(stderr, "%s\n", command + 4);
            std::fflush(stderr);
        } else if (std::strcmp(command, "stdin") == 0) {
            int c;
            while ((c = std::getchar()) != EOF) std::putchar(c);
            std::fflush(stdout);
        } else if (std::strcmp(command, "pid") == 0) {
            std::printf("%llu\n", static_cast<unsigned long long>(platform::current_process_id()));
            std::fflush(stdout);
        } else if (std::strncmp(command, "pid-to:", 7) == 0) {
            std::ofstream(command + 7) << platform::current_process_id() << '\n';
        } else if (std::strncmp(command, "wait-for:", 9) == 0) {
            for (int waited = 0; waited < 6000 && !std::filesystem::exists(command + 9); ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (std::strncmp(command, "exit:", 5) == 0) {
            return std::atoi(command + 5);
        }
    }
    return 0;
}
