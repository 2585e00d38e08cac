/*
 * Turns the tool's arguments into a RunOutcome and shows the end screen. run_tool loads the alias
 * catalogue first, so an alias error ends the run before the source is even examined. After that,
 * a folder source is packed into an archive, a regular file is unpacked, and any other path yields
 * the usage lines. finish takes the outcome's two fields afterwards and prints the error box, the
 * banner and the wait.
 */
#include "afs_tool/tool.h"

#include <filesystem>
#include <system_error>

#include "afs_tool/alias_file.h"
#include "afs_tool/create_archive.h"
#include "afs_tool/extract_archive.h"
#include "console_kit/console_text.h"
#include "console_kit/key_wait.h"
#include "platform/platform.h"

namespace afs {
namespace {

constexpr std::string_view no_target = "-Q";
constexpr int end_wait_seconds = 15;
constexpr int exit_code = 1;

}  // namespace

RunOutcome run_tool(const std::vector<std::string>& arguments) {
    RunOutcome outcome;
    // An empty list gives the usage and keeps pause_at_end at its default of true.
    if (arguments.empty()) {
        outcome.errors = usage_lines();
        return outcome;
    }
    const std::string& source = arguments[0];
    std::string target;
    // Any second argument clears the pause, even "-Q" or an empty one; only an exact "-Q" leaves
    // target empty so that the callee picks the default name.
    if (arguments.size() >= 2) {
        outcome.pause_at_end = false;
        if (arguments[1] != no_target) target = arguments[1];
    }

    AliasCatalogue catalogue;
    outcome.errors = load_alias_file(catalogue);
    if (!outcome.errors.empty()) return outcome;

    // The error_code forms never throw: a failed query reads as false and falls through to the
    // usage lines.
    std::error_code error;
    const std::filesystem::path source_path = platform::to_path(source);
    if (std::filesystem::is_directory(source_path, error)) {
        outcome.errors = create_archive(source, target, catalogue);
    } else if (std::filesystem::is_regular_file(source_path, error)) {
        outcome.errors = extract_archive(source, target, catalogue).errors;
    } else {
        outcome.errors = usage_lines();
    }
    return outcome;
}

int finish(const message_list& errors, bool pause_at_end) {
    if (!errors.empty()) console_kit::print_box(errors, console_kit::box_left, true, true);
    if (!errors.empty() || pause_at_end) {
        console_kit::print_box(banner_lines(), console_kit::box_centered, true, true);
        console_kit::wait_for_key(end_wait_seconds);
    }
    return exit_code;
}

}  // namespace afs
