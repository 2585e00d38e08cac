// tessary: unpacks, lists and repacks the game engine's .arc archives.
#include <string>
#include <vector>

#include "arc_tool/command_line.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunTessary(arguments);
}
