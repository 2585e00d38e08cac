#include "mod_manager/archives/arc_tool_report.h"

#include <algorithm>

#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"

namespace mod_manager {

namespace {

std::vector<std::string> output_lines(std::string_view output) {
    std::vector<std::string> lines;
    while (!output.empty()) {
        const std::size_t end = std::min(output.find('\n'), output.size());
        std::string line(output.substr(0, end));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        output.remove_prefix(std::min(end + 1, output.size()));
    }
    return lines;
}

// The tool's paths in this system's separators.
std::string local_path(std::string path) {
    std::replace(path.begin(), path.end(), '\\', platform::path_separator);
    std::replace(path.begin(), path.end(), '/', platform::path_separator);
    return path;
}

// The path between the two texts of a line, or "" when the line is not of that form.
std::string path_between(const std::string& line, std::string_view before, std::string_view after) {
    if (line.size() <= before.size() + after.size() || !line.starts_with(before) || !line.ends_with(after))
        return "";
    return line.substr(before.size(), line.size() - before.size() - after.size());
}

// True when the path names a "bin" entry of the work folder at whose name a member folder stands.
bool is_member_folder_place(const std::string& tool_path, const std::string& work_folder) {
    const std::string path = local_path(tool_path);
    const std::string bin_folder = local_path(work_folder) + sep + "bin" + sep;
    return path.size() > bin_folder.size() && path.starts_with(bin_folder) &&
           path.find(platform::path_separator, bin_folder.size()) == std::string::npos && folder_exists(path);
}

// The line of a listed file that the tool could not open and leaves out of the archive.
bool is_skipped_file_line(const std::string& line) {
    return line.starts_with("Couldn't open ") &&
           line.ends_with(" for reading during text processing. Skipping file.");
}

}  // namespace

std::vector<std::string> lines_holding(std::string_view output, std::string_view word) {
    std::vector<std::string> lines;
    for (std::string& line : output_lines(output)) {
        if (line.find(word) != std::string::npos) lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> extraction_errors(std::string_view output, const std::string& work_folder) {
    std::vector<std::string> errors;
    bool entry_without_file = false;  // a "has no file" line of a member folder's place
    std::vector<std::string> order_text_lines;
    for (const std::string& line : output_lines(output)) {
        if (!line.starts_with("Error: ")) continue;
        const std::string unopened = path_between(line, "Error: Couldn't open ", " for writing.");
        if (!unopened.empty() && is_member_folder_place(unopened, work_folder)) continue;
        const std::size_t no_file = line.find(" has no file: packing ");
        if (no_file != std::string::npos &&
            is_member_folder_place(line.substr(7, no_file - 7), work_folder)) {
            entry_without_file = true;
            continue;
        }
        if (line.starts_with("Error: The file order was not written to ") &&
            line.ends_with(", as it would name entries that have no file.")) {
            order_text_lines.push_back(line);
            continue;
        }
        errors.push_back(line);
    }
    // The file-order text was held back for the entries above alone only when no other entry
    // lacks its file.
    if (!errors.empty() || !entry_without_file)
        errors.insert(errors.end(), order_text_lines.begin(), order_text_lines.end());
    return errors;
}

std::vector<std::string> rebuild_errors(std::string_view output) {
    std::vector<std::string> errors;
    for (std::string& line : output_lines(output)) {
        if (line.starts_with("Error: ") || is_skipped_file_line(line)) errors.push_back(std::move(line));
    }
    return errors;
}

std::vector<std::string> shown_tool_errors(const std::vector<std::string>& errors) {
    constexpr std::size_t shown = 10;
    std::vector<std::string> lines(
        errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(std::min(errors.size(), shown)));
    if (errors.size() > shown) lines.push_back("... and " + std::to_string(errors.size() - shown) + " more.");
    return lines;
}

}  // namespace mod_manager
