// Running a child program with an optional echo of its command line.
#pragma once

#include <string>
#include <vector>

namespace console_kit {

// A child program as it is shown to the user and as it is started.
struct CommandLine {
    std::string text;               // the command line shown by the echo
    std::vector<std::string> argv;  // what is run: program path and arguments
};

// With echo 1 prints the command text; with run 1 runs the program and waits for it.
// The exit status is not looked at; returns 1.
int run_command(const CommandLine& command, int echo, int run);

}  // namespace console_kit
