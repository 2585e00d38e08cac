// What the ARC tool's output tells of an extraction or a rebuild: the summary line for the
// screen, the entries it could not put in place or pack, and those lines on a failure screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mod_manager {

// The lines of the output that hold the word, as the command processor's FIND shows them.
std::vector<std::string> lines_holding(std::string_view output, std::string_view word);

// The tool's "Error: " lines about an extraction into the work folder, each as it printed it,
// except those that leave nothing stale: a "bin" entry that it could not write ("Couldn't open
// ... for writing.", "... has no file: ...") because its member folder stands at its name, and
// the line that the file-order text was not written because of such entries alone (the earlier
// text stays, and it lists the same entries). Paths in the lines may use either separator.
std::vector<std::string> extraction_errors(std::string_view output, const std::string& work_folder);

// The tool's lines about what a rebuild could not pack, each as it printed it: its "Error: "
// lines, and the lines about listed files it could not open and left out.
std::vector<std::string> rebuild_errors(std::string_view output);

// The first ten of the tool's error lines for a failure screen, then a line that counts the rest.
std::vector<std::string> shown_tool_errors(const std::vector<std::string>& errors);

}  // namespace mod_manager
