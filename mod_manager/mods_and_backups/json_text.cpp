#include "mod_manager/mods_and_backups/json_text.h"

#include <algorithm>
#include <fstream>

#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {

json_read read_json_file(const std::string& path, nlohmann::json& document) {
    std::ifstream in(platform::to_path(path), std::ios::binary);
    if (!in) return json_read::cannot_open;
    try {
        in >> document;  // reads one value and stops there
    } catch (const nlohmann::json::exception&) {
        document = nullptr;
        return json_read::not_json;
    }
    return json_read::ok;
}

std::string json_to_text(const nlohmann::json& document, int indent) {
    const std::string text = document.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    // Line feeds inside strings are escaped, so every one left is a line break.
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

std::string key_to_local_path(const std::string& key) {
    std::string path = key;
    std::replace(path.begin(), path.end(), '\\', platform::path_separator);
    return path;
}

}  // namespace mod_manager
