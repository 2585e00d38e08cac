// The command line of tessary: options, defaults, usage texts and the dispatch by mode.
#pragma once

#include <string>
#include <vector>

// The names (arguments not starting with "-") that the command line gave: the first and second.
struct CommandLineNames {
    std::string first;
    std::string second;
    int count = 0;
};

// Sets the tool settings from the arguments (without the program name).
CommandLineNames ParseArguments(const std::vector<std::string>& arguments);

// Fills in the defaults of the chosen mode once per run.
void ApplyDefaultSettings();
// The platform and compression defaults of extraction and creation, for a name that single-file
// mode hands to one of them.
void ApplyModeDefaults();

void PrintUsage();
void ShortUsage();

// The whole run: parse, open the log, load the game table, dispatch. Returns the exit code.
int RunTessary(const std::vector<std::string>& arguments);
