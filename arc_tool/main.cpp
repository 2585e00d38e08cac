// tessary: unpacks, lists and repacks the game engine's .arc archives.
#include "arc_tool/command_line.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    return RunTessary(platform::program_arguments(argc, argv));
}
