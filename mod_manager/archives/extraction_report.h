// What the ARC tool's output tells of an extraction: the summary line for the screen, and the
// entries it could not put in place.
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

}  // namespace mod_manager
