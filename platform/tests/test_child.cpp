// Child program of the process tests. Commands, one per argument, in order:
//   args           print every later argument on a line of its own, between [ and ]
//   out:TEXT       print TEXT and a line end on standard output
//   err:TEXT       print TEXT and a line end on the error stream
//   stdin          copy standard input to standard output
//   exit:N         end with exit code N
//   pid            print the child's own process number
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
        } else if (std::strncmp(command, "exit:", 5) == 0) {
            return std::atoi(command + 5);
        }
    }
    return 0;
}
