#include "mod_manager/setup/settings_file.h"

#include <fstream>
#include <stdexcept>

#include "console_kit/console_text.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/frame/text_files.h"
#include "platform/platform.h"

namespace mod_manager {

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

std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

ConfigValues read_config(const std::string& file_name, const ConfigComments& comments) {
    ConfigValues values;
    for (const auto& [key, lines] : comments) {
        if (!key.empty()) values[key] = "";
    }
    std::ifstream file(platform::to_path(file_name));
    if (!file) {
        console_kit::write_error_line("Error: Could not open config file: " + file_name);
        return values;
    }
    std::string line;
    while (read_text_line(file, line)) {
        // Written by hand, perhaps in the ANSI code page on Windows; kept as UTF-8 from here on.
        line = trim(platform::settings_text_to_utf8(line));
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        values[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    return values;
}

void write_config(const std::string& file_name, const ConfigValues& values, const ConfigComments& comments) {
    std::ofstream file(platform::to_path(file_name));  // text mode: CR LF on Windows
    if (!file) {
        console_kit::write_error_line("Error opening file: " + file_name);
        return;
    }
    auto write_comments = [&](const std::string& key) {
        auto found = comments.find(key);
        if (found == comments.end()) return;
        file << '\n';
        for (const std::string& line : found->second) file << "# " << line << '\n';
    };
    write_comments("");
    for (const auto& [key, value] : values) {
        write_comments(key);
        file << key << '=' << value << '\n';
    }
}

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
