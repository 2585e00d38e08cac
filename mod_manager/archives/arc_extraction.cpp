// "Extract Steam ARC File" and "Extract Backup ARC Files": an archive into the work folder,
// then each "bin" file inside it into a member folder of its own. The game's archive is
// extracted from a copy under a name of the manager's own, so that an archive rebuilt earlier
// and waiting in the "extract" folder under the game's name is never touched.
#include <algorithm>
#include <filesystem>

#include "console_kit/console_text.h"
#include "mod_manager/archives/arc_readback.h"
#include "mod_manager/archives/arc_tool_report.h"
#include "mod_manager/archives/arc_work_folder.h"
#include "mod_manager/archives/bin_members.h"
#include "mod_manager/archives/stopped_extractions.h"
#include "mod_manager/archives/stopped_rebuilds.h"
#include "mod_manager/archives/work_folder_claim.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/leftover_files.h"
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
// file's own name, and removes it once that folder, read as a rebuild reads it, gives back every
// member: a member the tool did not finish (its hidden new file) is no member. A bin file that
// could not be unpacked gets its own name back, and a folder half made for it is removed. Hidden
// files are the new files of a tool that was stopped, never bin files of the archive, and are
// passed over. What an extraction stopped while it unpacked left at <stem>.BIN, which would stand
// in the way of every move, is finished first (stopped_extractions.h). The lines name each bin
// file that stays packed, or what the file system refused at <stem>.BIN; none when all were
// unpacked.
std::vector<std::string> extract_bin_files(const std::string& work_folder, const std::string& stem,
                                           const std::string& archive) {
    const std::string bin_folder = work_folder + sep + "bin" + sep;
    const std::string moved = bin_folder + stem + ".BIN";
    const afs::AliasCatalogue aliases = tool_aliases();
    const FinishedUnpacking finished =
        finish_stopped_unpacking(work_folder, stem, archive, kept_folder_of(stem) + sep + "bin", aliases);
    if (!finished.done.empty()) console_kit::write_line(finished.done);
    if (!finished.problems.empty()) return finished.problems;
    std::vector<std::string> failures;
    for (const fs::directory_entry& entry : folder_entries(bin_folder)) {
        std::error_code error;
        const std::string name = platform::from_path(entry.path().filename());
        if (entry.is_directory(error) || name.starts_with(".")) continue;
        const std::string bin_file = bin_folder + name;
        const std::string& member_folder = bin_file;  // the folder takes the bin file's own name
        const bool needs_move = bin_file != moved;
        if (needs_move) {
            if (path_exists(moved)) {
                failures.push_back("ERROR: Unable to extract " + bin_file + ": the file " + moved +
                                   " is in the way.");
                continue;
            }
            if (!rename_noting(bin_file, moved, failures)) continue;
        }
        platform::run_child({archive_tool_exe, moved, member_folder, "-Q"});
        if (folder_exists(member_folder) &&
            BinMembers(moved, member_folder, aliases).built_from(member_folder)) {
            remove_noting(moved, failures);
            continue;
        }
        // The folder, if any, was made by this failed run (the bin file stood at its path before).
        if (folder_exists(member_folder)) remove_folder_noting(member_folder, failures);
        if (needs_move) rename_noting(moved, bin_file, failures);
        failures.push_back("ERROR: Unable to extract the binary file " + bin_file);
    }
    return failures;
}

// The copy of the game's archive that the ARC tool extracts: the stem, then an extension of the
// manager's own without a ".", so that the tool names its folder after the stem all the same.
// Its file-order text is the copy's name with ".txt", moved to the archive's name once whole.
std::string archive_copy_name(const std::string& stem) {
    return extract_folder + stem + ".arc-being-extracted";
}

// A copy and its file-order text that a stopped run left are the manager's own and go, as do the
// hidden new files of the copy, of its file-order text and of a rebuilt archive of the game's name
// that a stopped copy or a stopped tool left; anything else of the copy's names (a folder) stops
// the extraction before anything is written. The lines name what could not be done.
std::vector<std::string> clear_copy_names(const std::string& archive_copy,
                                          const std::string& waiting_archive) {
    std::vector<std::string> failures =
        remove_leftover_new_files({archive_copy, archive_copy + ".txt", waiting_archive});
    for (const std::string& path : {archive_copy, archive_copy + ".txt"}) {
        if (!path_exists(path)) continue;
        std::error_code error;
        if (!fs::is_regular_file(platform::to_path(path), error)) {
            failures.push_back("ERROR: " + path + " is in the way; it stays as it is.");
            continue;
        }
        remove_noting(path, failures);
    }
    return failures;
}

// The text with each spelling of the path (either separator) replaced by another text.
std::string replace_path(std::string text, const std::string& path, const std::string& by) {
    std::string slashes = path, backslashes = path;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    std::replace(backslashes.begin(), backslashes.end(), '/', '\\');
    for (const std::string& spelling : {slashes, backslashes}) {
        for (std::size_t at = text.find(spelling); at != std::string::npos;
             at = text.find(spelling, at + by.size()))
            text.replace(at, spelling.size(), by);
    }
    return text;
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
    const WorkFolderClaim claim(stem);
    if (!claim.held())
        show_message_screen(title, {"FAILED TO EXTRACT ARC FILE:", file_name, claim.refusal()});
    if (path_exists(work_folder)) {
        const std::string answer = console_kit::show_menu(
            {"REMOVE EXISTING FOLDER"},
            {{"delete", "Delete Existing Folder"}, {"ignore", "Leave Folder There"}, {"back", "[BACK]"}},
            {work_folder + " Already exists..."}, 0, 0);
        if (answer == "back") throw FeatureEnded{};
        if (answer == "delete") remove_folder_or_end(work_folder);
    }
    // What a stopped rebuild set aside goes back before anything is written: the member folders
    // stand at their bin entries' names again, so the ARC tool passes them over.
    const BinPacking back = put_back_stopped_rebuilds(stem);

    const std::string archive_copy = archive_copy_name(stem);
    const std::string copy_order_text = archive_copy + ".txt";
    const std::string file_order_text = extract_folder + file_name + ".txt";
    // An archive in "extract" under the game's name is one rebuilt earlier (or the player's): it
    // stays, and the screen says where it is. Anything else there (a folder) is the player's.
    const std::string waiting_archive = extract_folder + file_name;
    std::error_code error;
    const std::string waiting_note =
        fs::is_regular_file(platform::to_path(waiting_archive), error)
            ? " ... THE ARCHIVE REBUILT EARLIER STAYS AT " + waiting_archive + " ..."
            : "";
    // Every failure ends on one screen. The tool and the checks name the copy it extracted and
    // the copy's file-order text; the player knows them by the archive's own names.
    const auto end_failed = [&](const std::vector<std::string>& failures) {
        std::vector<std::string> lines = {"FAILED TO EXTRACT ARC FILE:", file_name};
        for (const std::string& line : failures)
            lines.push_back(
                replace_path(replace_path(line, copy_order_text, file_order_text), archive_copy, chosen));
        if (path_exists(log_file_path()))
            lines.push_back("The archive tool's messages are in " + log_file_path() + ".");
        if (!waiting_note.empty()) lines.push_back(waiting_note);
        show_lines_and_return(lines);
    };
    if (!back.still_aside.empty()) {
        std::vector<std::string> lines = still_aside_lines(back);
        lines.push_back("Nothing was extracted. Make room at their names, then extract again.");
        end_failed(lines);
    }
    if (show_kept_and_problems(back.kept, back.problems, kept_folder_of(stem))) wait_for_a_key();
    std::vector<std::string> failures = clear_copy_names(archive_copy, waiting_archive);
    if (!failures.empty()) end_failed(failures);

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
    const std::vector<std::string> errors = extraction_errors(run.output, work_folder);
    std::string problem = extraction_problem(
        archive_copy, work_folder, path_exists(copy_order_text) ? copy_order_text : file_order_text);
    if (problem.empty() && summary.empty()) problem = "The archive tool did not report an extraction.";
    remove_noting(archive_copy, failures);
    if (!problem.empty() || !errors.empty()) {
        remove_noting(copy_order_text, failures);
        if (!problem.empty()) failures.insert(failures.begin(), problem);
        const std::vector<std::string> shown = shown_tool_errors(errors);
        failures.insert(failures.end(), shown.begin(), shown.end());
        end_failed(failures);
    }
    if (path_exists(copy_order_text) && !rename_noting(copy_order_text, file_order_text, failures))
        end_failed(failures);
    if (path_exists(log_file_path())) remove_noting(log_file_path(), failures);

    const std::string bin_folder = work_folder + sep + "bin" + sep;
    if (folder_exists(bin_folder)) {
        console_kit::write_line(" ... EXTRACTING BINARY FILES FROM '" + stem + sep + "bin' ...");
        const std::vector<std::string> packed = extract_bin_files(work_folder, stem, chosen);
        failures.insert(failures.end(), packed.begin(), packed.end());
    }
    // A bin file that stays packed stays in the bin folder, where the next extraction finds it.
    if (!failures.empty()) end_failed(failures);
    if (!waiting_note.empty()) console_kit::write_line(waiting_note);
    finish_feature();
}

}  // namespace mod_manager
