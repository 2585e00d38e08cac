// tavrocArchiveTool: unpacks a "bin" archive (IBIS or IBIS+AFS) into a folder of member files,
// or builds one from such a folder.
//
//   tavrocArchiveTool source [target | -Q]
//
// Every run ends on the end screen and with exit code 1.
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

int main(int argc, char** argv) {
    return run(platform::program_arguments(argc, argv));
}
