/*
 * Loads the alias file's "name=description" lines into app.file_name_catalogue, keyed by the
 * lower-cased name, and lets describe_file append the description that a path's file name maps to.
 */
#include "mod_manager/setup/file_name_catalogue.h"

#include <fstream>

#include "console_kit/formatting.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/frame/text_files.h"
#include "platform/platform.h"

namespace mod_manager {

void load_file_names() {
    std::ifstream file(platform::to_path(file_names_cfg));
    if (!file) return;
    std::string line;
    while (read_text_line(file, line)) {
        if (line.find('=') == std::string::npos) continue;
        // Compared with the names of a folder listing, which are UTF-8.
        line = platform::settings_text_to_utf8(line);
        // The dot test looks at the whole line, value included. So "s000=Intro" is stored under
        // "tavros2.s000", but a line with a dot anywhere keeps its name as written.
        if (line.find('.') == std::string::npos) line = "tavros2." + line;
        const std::size_t equals = line.find('=');
        const std::string key = to_lower(line.substr(0, equals));
        std::string value = line.substr(equals + 1);
        // Only the first "!!" is replaced. It becomes a two-digit upper-case hex counter kept per
        // distinct raw value, so three lines with the value "Track !!" become "Track 00", "Track
        // 01" and "Track 02".
        const std::size_t counter_at = value.find("!!");
        if (counter_at != std::string::npos) {
            int& uses = app.name_counters[value];
            const int counter = uses++;
            value.replace(counter_at, 2, console_kit::to_hex_upper(counter, 2));
        }
        // When a name appears again, the later line overwrites the earlier one.
        if (!key.empty() && !value.empty()) app.file_name_catalogue[key] = value;
    }
}

std::string describe_file(const std::string& name) {
    const std::size_t slash = name.find_last_of("\\/");
    // Only the part after the last slash or backslash is looked up, lower-cased, so the lookup
    // ignores both folders and case.
    const std::string file_name = to_lower(slash == std::string::npos ? name : name.substr(slash + 1));
    auto found = app.file_name_catalogue.find(file_name);
    if (found == app.file_name_catalogue.end()) return name;
    return name + " : " + found->second;
}

}  // namespace mod_manager
