// tavrocArchiveTool: unpacks a "bin" archive (IBIS or IBIS+AFS) into a folder of member files,
// or builds one from such a folder.
//
//   tavrocArchiveTool source [target | -Q]
//
// Every run ends on the end screen and with exit code 1.
#include <filesystem>
#include <string>
#include <vector>

#include "afs_tool/tool.h"
#include "console_kit/console_text.h"
#include "platform/platform.h"

namespace {

int run(const std::vector<std::string>& arguments) {
    console_kit::set_blank_line_before_box(true);
    const afs::RunOutcome outcome = afs::run_tool(arguments);
    return afs::finish(outcome.errors, outcome.pause_at_end);
}

}  // namespace

#ifdef _WIN32
// The wide entry point hands over every path as given, whatever the code page; the tool works
// with UTF-8 text throughout.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(platform::from_path(std::filesystem::path(argv[i])));
    return run(arguments);
}
#else
int main(int argc, char** argv) {
    return run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
#endif
