// "Extract Steam ARC File" and "Extract Backup ARC Files": an archive into the work folder,
// then each "bin" file inside it into a member folder of its own. The game's archive is
// extracted from a copy under a name of the manager's own, so that an archive rebuilt earlier
// and waiting in the "extract" folder under the game's name is never touched.
#include <filesystem>

#include "console_kit/console_text.h"
#include "mod_manager/archives/arc_readback.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/archives/extraction_report.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/setup/setup_check.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

std::string mode_title(const std::string& mode) {
    if (mode == "steam") return "EXTRACT STEAM ARC FILES";
    if (mode == "backup") return "EXTRACT BACKUP ARC FILES";
    return "EXTRACT ARC FILES";
}

// Moves each bin file to <stem>.BIN, has the AFS/IBIS tool unpack it into a folder of the bin
// file's own name, and removes it once that folder holds all its members. A bin file that
// could not be unpacked gets its own name back, and a folder half made for it is removed.
void extract_bin_files(const std::string& bin_folder, const std::string& stem) {
    const std::string moved = bin_folder + stem + ".BIN";
    for (const fs::directory_entry& entry : folder_entries(bin_folder)) {
        std::error_code error;
        if (entry.is_directory(error)) continue;
        const std::string bin_file = bin_folder + platform::from_path(entry.path().filename());
        const std::string& member_folder = bin_file;  // the folder takes the bin file's own name
        const bool needs_move = bin_file != moved;
        if (needs_move) {
            if (path_exists(moved)) {
                show_lines_and_return(
                    {"ERROR: Unable to extract " + bin_file, "The file " + moved + " is in the way."});
            }
            rename_or_end(bin_file, moved);
        }
        platform::run_child({archive_tool_exe, moved, member_folder, "-Q"});
        if (folder_exists(member_folder) && bin_members_in_folder(moved, member_folder)) {
            remove_file_or_end(moved);
            continue;
        }
        // The folder, if any, was made by this failed run (the bin file stood at its path before).
        if (folder_exists(member_folder)) remove_folder_or_end(member_folder);
        if (needs_move) rename_or_end(moved, bin_file);
        console_kit::write_line("ERROR: Unable to extract the binary file " + bin_file);
    }
}

// The copy of the game's archive that the ARC tool extracts: the stem, then an extension of the
// manager's own without a ".", so that the tool names its folder after the stem all the same.
// Its file-order text is the copy's name with ".txt", moved to the archive's name once whole.
std::string archive_copy_name(const std::string& stem) {
    return extract_folder + stem + ".arc-being-extracted";
}

// A copy and its file-order text that a stopped run left are the manager's own and go; anything
// else of those names (a folder) stops the extraction before anything is written.
void clear_copy_names(const std::string& archive_copy) {
    for (const std::string& path : {archive_copy, archive_copy + ".txt"}) {
        if (!path_exists(path)) continue;
        std::error_code error;
        if (!std::filesystem::is_regular_file(platform::to_path(path), error))
            show_lines_and_return(
                {"ERROR: Unable to extract into " + extract_folder, path + " is in the way."});
        remove_file_or_end(path);
    }
}

// The lines that say what went wrong: the first of the tool's error lines, with the count of the
// rest, which its log holds.
void add_tool_errors(const std::vector<std::string>& errors, std::vector<std::string>& lines) {
    constexpr std::size_t shown = 10;
    for (std::size_t i = 0; i < errors.size() && i < shown; ++i) lines.push_back(errors[i]);
    if (errors.size() > shown) lines.push_back("... and " + std::to_string(errors.size() - shown) + " more.");
}

}  // namespace

std::string log_file_path() {
    return "log.txt";
}

void extract_arc(const std::string& source_folder, const std::string& mode) {
    const std::string title = mode_title(mode);
    std::vector<console_kit::menu_item> items = list_arc_files(source_folder);
    if (items.empty()) show_message_screen(title, {"No ARC Files found found in:", source_folder});
    items.push_back({"back", "[BACK]"});
    const std::string chosen = console_kit::show_menu({"SELECT ARC FILE TO EXTRACT"}, items, {title}, 0, 0);
    if (chosen == "back") throw FeatureEnded{};

    ensure_folder(extract_folder);
    const std::string file_name = file_name_of(chosen);
    const std::string stem = stem_of(file_name);
    const std::string work_folder = extract_folder + stem;
    if (path_exists(work_folder)) {
        const std::string answer = console_kit::show_menu(
            {"REMOVE EXISTING FOLDER"},
            {{"delete", "Delete Existing Folder"}, {"ignore", "Leave Folder There"}, {"back", "[BACK]"}},
            {work_folder + " Already exists..."}, 0, 0);
        if (answer == "back") throw FeatureEnded{};
        if (answer == "delete") remove_folder_or_end(work_folder);
    }

    const std::string archive_copy = archive_copy_name(stem);
    const std::string file_order_text = extract_folder + file_name + ".txt";
    clear_copy_names(archive_copy);
    // An archive in "extract" under the game's name is one rebuilt earlier (or the player's): it
    // stays, and the screen says where it is.
    const std::string waiting_archive = extract_folder + file_name;
    const std::string waiting_note =
        path_exists(waiting_archive) ? " ... THE ARCHIVE REBUILT EARLIER STAYS AT " + waiting_archive + " ..."
                                     : "";
    copy_one_file(chosen, archive_copy, true);
    console_kit::write_line(" ... EXTRACTING " + file_name + " ...");
    platform::ChildOptions output;
    output.out = platform::Output::capture;
    output.err = platform::Output::discard;
    const platform::ChildResult run =
        platform::run_child({arc_tool_exe, "-x", "-pc", "-txt", "-v", "7", archive_copy}, output);
    const std::vector<std::string> summary = lines_holding(run.output, "Extracted");
    for (const std::string& line : summary) console_kit::write_line(line);

    // The tool's exit code says nothing, so its work is judged by what it reported and by what
    // it left: a failed extraction ends here, before any bin file is touched, with the tool's
    // log kept and the earlier file-order text in place. A file-order text that the tool held
    // back because member folders stand at bin entries' names leaves the earlier one, which the
    // folder is then checked against.
    const std::string copy_order_text = archive_copy + ".txt";
    const std::vector<std::string> errors = extraction_errors(run.output, work_folder);
    std::string problem = extraction_problem(
        archive_copy, work_folder, path_exists(copy_order_text) ? copy_order_text : file_order_text);
    if (problem.empty() && summary.empty()) problem = "The archive tool did not report an extraction.";
    remove_file_or_end(archive_copy);
    if (!problem.empty() || !errors.empty()) {
        if (path_exists(copy_order_text)) remove_file_or_end(copy_order_text);
        std::vector<std::string> lines = {"FAILED TO EXTRACT ARC FILE:", file_name};
        if (!problem.empty()) lines.push_back(problem);
        add_tool_errors(errors, lines);
        if (path_exists(log_file_path()))
            lines.push_back("The archive tool's messages are in " + log_file_path() + ".");
        if (!waiting_note.empty()) lines.push_back(waiting_note);
        show_lines_and_return(lines);
    }
    if (path_exists(copy_order_text)) rename_or_end(copy_order_text, file_order_text);
    if (path_exists(log_file_path())) remove_file_or_end(log_file_path());

    const std::string bin_folder = work_folder + sep + "bin" + sep;
    if (folder_exists(bin_folder)) {
        console_kit::write_line(" ... EXTRACTING BINARY FILES FROM '" + stem + sep + "bin' ...");
        extract_bin_files(bin_folder, stem);
    }
    if (!waiting_note.empty()) console_kit::write_line(waiting_note);
    finish_feature();
}

}  // namespace mod_manager
