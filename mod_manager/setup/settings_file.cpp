/*
 * Reads and writes config.ini as "key=value" lines. read_config gives every key named in the
 * comment map an entry, even an empty one, and fills a ConfigForm with how the text was stored.
 * write_config needs that form, so it should receive the one read_config filled: the rewrite then
 * keeps the byte-order mark and code page, and a file that exists but could not be read is never
 * overwritten. Keys come out in sorted map order, each with its comment lines, and the text goes
 * through a replacement file. page_size_setting turns the num_menu_items text into a page size.
 */
#include "mod_manager/setup/settings_file.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "console_kit/console_text.h"
#include "mod_manager/frame/leftover_files.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/frame/text_files.h"
#include "platform/platform.h"

namespace mod_manager {

// The empty key holds the header lines. The map keeps the other keys sorted, so they are written
// as music_path, num_menu_items, steam_path.
ConfigComments config_comments() {
    return {
        {"", {product_line + " CONFIG"}},
        {"steam_path",
         {"'steam_path' is the location of your TAVROC", "Example:",
          "steam_path=C:\\Program Files (x86)\\Steam\\steamapps\\common\\BRIMSEL vs. ARDANEX Arena "
          "Anthology"}},
        {"music_path",
         {"'music_path' is the location where your music files are located",
          "Example:", "music_path=C:\\Music"}},
        {"num_menu_items",
         {"The number maximum number of items that will be displayed per page in the menus",
          "Default: 20 / Minimum Value: 5", "Example:", "num_menu_items=40"}},
    };
}

// Only spaces are removed; tabs stay. For example, "  a b " becomes "a b", and a line of spaces
// alone becomes "".
std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The writer's line end: the platform's text line end.
const std::string line_end = platform::is_windows ? "\r\n" : "\n";

}  // namespace

ConfigValues read_config(const std::string& file_name, const ConfigComments& comments, ConfigForm& form) {
    // The form is reset first, so flags from an earlier call cannot carry over to this file.
    form = {};
    ConfigValues values;
    for (const auto& [key, lines] : comments) {
        // Seeding every commented key with "" means a later write gives the full set of settings
        // even when the file lacks some of them.
        if (!key.empty()) values[key] = "";
    }
    platform::WholeFile file;
    if (!file.open(platform::to_path(file_name))) {
        console_kit::write_error_line("Error: Could not open config file: " + file_name);
        // A missing file only reports the error. The form stays at its defaults, so the next write
        // creates a fresh UTF-8 file without a mark.
        if (file.failure() != platform::WholeFile::Failure::missing) {
            // Written over with the defaults, its settings would be lost: it stays as it is.
            form.unreadable = true;
            console_kit::write_error_line("Error reading file: " + file_name + " (" + file.error() +
                                          "); the file stays as it was");
        }
        return values;
    }
    std::string text(reinterpret_cast<const char*>(file.data()), file.size());
    // The mark is removed before the code-page test and the parsing, so the first key does not
    // begin with the mark's bytes.
    if (text.starts_with(byte_order_mark)) {
        form.byte_order_mark = true;
        text.erase(0, byte_order_mark.size());
    }
    // Written by hand, perhaps in the ANSI code page on Windows: the file is taken in one form as
    // a whole, kept as UTF-8 from here on, and written back in its own form.
    form.ansi_code_page = platform::settings_text_is_ansi(text);
    std::istringstream lines(platform::settings_text_to_utf8(text));
    std::string line;
    while (read_text_line(lines, line)) {
        line = trim(line);
        // Each line is split at its first '=', so a value may itself contain '='. A later line
        // with the same key wins. Keys that are not in the comment map are kept and written back
        // too.
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        values[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    return values;
}

ConfigValues read_config(const std::string& file_name, const ConfigComments& comments) {
    ConfigForm form;
    return read_config(file_name, comments, form);
}

void write_config(const std::string& file_name, const ConfigValues& values, const ConfigComments& comments,
                  const ConfigForm& form) {
    // Nothing is written for a file that exists but could not be read, so its settings survive.
    if (form.unreadable) return;
    std::string text;
    // Each comment block starts with an empty line, and every line in it is prefixed with "# ".
    // Keys with no comment entry are written without a block.
    auto write_comments = [&](const std::string& key) {
        auto found = comments.find(key);
        if (found == comments.end()) return;
        text += line_end;
        for (const std::string& line : found->second) text += "# " + line + line_end;
    };
    write_comments("");
    for (const auto& [key, value] : values) {
        write_comments(key);
        text += key + '=' + value + line_end;
    }
    // The code-page conversion comes before the mark is added, so the mark's bytes are not
    // converted.
    if (form.ansi_code_page) text = platform::settings_text_to_ansi(text);
    if (form.byte_order_mark) text.insert(0, byte_order_mark);

    // A link made by the user stays and leads to the new file. A new file that a start stopped
    // part-way left beside it goes first.
    const std::filesystem::path target = platform::link_destination(platform::to_path(file_name));
    for (const std::string& line : remove_leftover_new_files({platform::from_path(target)}))
        console_kit::write_error_line(line);
    platform::FileReplacement file(target);
    if (!file.open()) {
        console_kit::write_error_line("Error opening file: " + file_name);
        return;
    }
    // When the write or the commit fails, the original file is left as it was and the cause is
    // reported.
    if (!file.write(text.data(), text.size()) || !file.commit()) {
        console_kit::write_error_line("Error writing file: " + file_name + " (" + file.error() +
                                      "); the file stays as it was");
    }
}

// std::stoi reads a leading integer: "40abc" gives 40 and "7" gives 20. "abc", or a number too
// large for an int, also gives 20.
int page_size_setting(const std::string& value) {
    constexpr int default_size = 20;
    try {
        const int size = std::stoi(value);
        return size > 9 ? size : default_size;
    } catch (const std::invalid_argument&) {
        return default_size;
    } catch (const std::out_of_range&) {
        return default_size;
    }
}

}  // namespace mod_manager
